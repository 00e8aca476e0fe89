#include "browser/NotificationBridge.h"

#include "browser/BridgeMessage.h"
#include "browser/PageNotification.h"
#include "browser/PageScripts.h"

#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>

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

// One of the bridge's scripts, its placeholders filled: the shared events, then `values`.
QString bridgeScript(const QString& name, QList<QPair<QString, QString>> values) {
    values.prepend(
        {QStringLiteral("%EVENTS%"), PageScripts::text(QStringLiteral("notification_events.js"))});
    return PageScripts::text(name, values);
}

} // namespace

NotificationBridge::NotificationBridge(QWebEnginePage* page, Gate mayNotify, Present present,
                                       SetBadge setBadge)
    : QObject(page), m_page(page), m_mayNotify(std::move(mayNotify)), m_present(std::move(present)),
      m_setBadge(std::move(setBadge)) {}

NotificationBridge::~NotificationBridge() = default;

void NotificationBridge::serve(const QList<QUrl>& origins, const QList<QUrl>& granted) {
    // A script without an origin to match would run in every page.
    if (origins.isEmpty()) {
        PageScripts::replace(m_page, {PageScriptName, BridgeScriptName}, {});
        return;
    }
    if (!m_page->webChannel()) {
        auto* channel = new QWebChannel(this);
        channel->registerObject(QStringLiteral("notifications"), this);
        m_page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    }
    const QString served = PageScripts::originList(origins);
    PageScripts::replace(
        m_page, {PageScriptName, BridgeScriptName},
        {PageScripts::forOrigins(
             PageScriptName, origins,
             bridgeScript(QStringLiteral("notification_page.js"),
                          {{QStringLiteral("%ORIGINS%"), served},
                           {QStringLiteral("%GRANTED%"), PageScripts::originList(granted, false)}}),
             QWebEngineScript::MainWorld, true),
         PageScripts::forOrigins(
             BridgeScriptName, origins,
             PageScripts::text(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                 bridgeScript(QStringLiteral("notification_bridge.js"),
                              {{QStringLiteral("%ORIGINS%"), served}}),
             QWebEngineScript::ApplicationWorld, false)});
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
