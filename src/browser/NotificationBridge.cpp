#include "browser/NotificationBridge.h"

#include "browser/BridgeMessage.h"
#include "browser/PageNotification.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace tolvane {

// A notification of a page that reached the program through the bridge.
class BridgeNotification final : public PageNotification {
public:
    BridgeNotification(NotificationBridge& bridge, QString id, QString title, QString message)
        : m_bridge(&bridge), m_id(std::move(id)), m_title(std::move(title)),
          m_message(std::move(message)) {}

    QString title() const override { return m_title; }
    QString message() const override { return m_message; }
    void click() override {
        if (m_bridge)
            Q_EMIT m_bridge->clicked(m_id);
    }
    void close() override {
        if (m_bridge && m_bridge->m_shown.remove(m_id))
            Q_EMIT m_bridge->closed(m_id);
        end();
    }

private:
    QPointer<NotificationBridge> m_bridge;
    QString m_id;
    QString m_title;
    QString m_message;
};

namespace {

const QString PageScriptName = QStringLiteral("tolvane-notifications-page");
const QString BridgeScriptName = QStringLiteral("tolvane-notifications-bridge");

// The origin as a page over http sees it (location.origin): "http://host[:port]".
QString httpOrigin(const QUrl& origin) {
    QUrl http;
    http.setScheme(QStringLiteral("http"));
    http.setHost(origin.host());
    const int port = origin.port(origin.scheme() == QLatin1String("https") ? 443 : 80);
    if (port != 80)
        http.setPort(port);
    return http.toString(QUrl::FullyEncoded);
}

// The same host and port as a page over https sees it: "https://host[:port]".
QString httpsOrigin(const QUrl& origin) {
    QUrl https;
    https.setScheme(QStringLiteral("https"));
    https.setHost(origin.host());
    const int port = origin.port(origin.scheme() == QLatin1String("https") ? 443 : 80);
    if (port != 443)
        https.setPort(port);
    return https.toString(QUrl::FullyEncoded);
}

// The origins as pages see them: over http, and with `secure` over https too.
QStringList pageOrigins(const QList<QUrl>& origins, bool secure) {
    QStringList list;
    for (const QUrl& origin : origins) {
        list.append(httpOrigin(origin));
        if (secure)
            list.append(httpsOrigin(origin));
    }
    return list;
}

QString originList(const QList<QUrl>& origins, bool secure = true) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(pageOrigins(origins, secure)))
                                 .toJson(QJsonDocument::Compact));
}

QString resourceText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One of the bridge's scripts, its placeholders filled: the shared events, then `values`.
QString bridgeScript(const QString& name, const QList<QPair<QString, QString>>& values) {
    QString code = resourceText(QStringLiteral(":/browser/") + name)
                       .replace(QLatin1String("%EVENTS%"),
                                resourceText(QStringLiteral(":/browser/notification_events.js")));
    for (const auto& [placeholder, value] : values)
        code.replace(placeholder, value);
    return code;
}

// A script for the pages of `origins` only (the engine matches each document's address).
QWebEngineScript scriptFor(const QString& name, const QList<QUrl>& origins, const QString& code,
                           QWebEngineScript::ScriptWorldId world, bool subFrames) {
    QString header = QStringLiteral("// ==UserScript==\n");
    for (const QString& origin : pageOrigins(origins, true))
        header += QStringLiteral("// @include ") + origin + QStringLiteral("/*\n");
    header += QStringLiteral("// ==/UserScript==\n");
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(header + code);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(subFrames);
    return script;
}

} // namespace

NotificationBridge::NotificationBridge(QWebEnginePage* page, Gate mayNotify, Present present,
                                       SetBadge setBadge)
    : QObject(page), m_page(page), m_mayNotify(std::move(mayNotify)), m_present(std::move(present)),
      m_setBadge(std::move(setBadge)) {}

NotificationBridge::~NotificationBridge() = default;

void NotificationBridge::serve(const QList<QUrl>& origins, const QList<QUrl>& granted) {
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QString& name : {PageScriptName, BridgeScriptName})
        for (const QWebEngineScript& script : scripts.find(name))
            scripts.remove(script);
    // A script without an origin to match would run in every page.
    if (origins.isEmpty())
        return;
    if (!m_page->webChannel()) {
        auto* channel = new QWebChannel(this);
        channel->registerObject(QStringLiteral("notifications"), this);
        m_page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    }
    const QString served = originList(origins);
    scripts.insert(
        scriptFor(PageScriptName, origins,
                  bridgeScript(QStringLiteral("notification_page.js"),
                               {{QStringLiteral("%ORIGINS%"), served},
                                {QStringLiteral("%GRANTED%"), originList(granted, false)}}),
                  QWebEngineScript::MainWorld, true));
    scripts.insert(scriptFor(BridgeScriptName, origins,
                             resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                                 bridgeScript(QStringLiteral("notification_bridge.js"),
                                              {{QStringLiteral("%ORIGINS%"), served}}),
                             QWebEngineScript::ApplicationWorld, false));
}

QJsonObject NotificationBridge::receive(const QString& text, bool secure) {
    const std::optional<BridgeMessage> message = BridgeMessage::decode(text);
    // A secure page has the engine's notifications; only its count comes here.
    if (!message || (secure && message->call != BridgeMessage::Call::Badge))
        return {};
    switch (message->call) {
    case BridgeMessage::Call::Permission:
        return {{QStringLiteral("request"), message->request},
                {QStringLiteral("permission"),
                 m_mayNotify() ? QStringLiteral("granted") : QStringLiteral("denied")}};
    case BridgeMessage::Call::Show:
        return {{QStringLiteral("event"), show(message->id, message->title, message->body)
                                              ? QStringLiteral("show")
                                              : QStringLiteral("error")},
                {QStringLiteral("id"), message->id}};
    case BridgeMessage::Call::Close:
        close(message->id);
        return {};
    case BridgeMessage::Call::Badge:
        return {{QStringLiteral("badge"), message->request},
                {QStringLiteral("accepted"), setBadge(message->badge)}};
    }
    return {};
}

bool NotificationBridge::show(const QString& id, const QString& title, const QString& body) {
    if (id.isEmpty() || m_shown.contains(id) || !m_mayNotify())
        return false;
    auto* notification = new BridgeNotification(*this, id, title, body);
    m_shown.insert(id, notification);
    m_present(notification);
    return true;
}

bool NotificationBridge::setBadge(const std::optional<Badge>& badge) {
    if (!badge || !m_mayNotify())
        return false;
    m_setBadge(*badge);
    return true;
}

void NotificationBridge::close(const QString& id) {
    if (const QPointer<BridgeNotification> notification = m_shown.value(id))
        notification->close();
}

} // namespace tolvane
