#include "browser/IeBridge.h"

#include "browser/DialogRequest.h"
#include "browser/IeMessage.h"
#include "browser/IeReply.h"
#include "browser/NotificationOrigins.h"
#include "browser/PageScripts.h"
#include "browser/ScriptsAfterCrash.h"
#include "core/LogAreas.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace tolvane {

namespace {

const QString PageScriptName = QStringLiteral("tolvane-ie-page");
const QString BridgeScriptName = QStringLiteral("tolvane-ie-bridge");

QHash<QString, IeBridge*>& bridges() {
    static QHash<QString, IeBridge*> byToken;
    return byToken;
}

// Answers the bridges' scripts: each call goes to the bridge its token names.
class BridgeScheme final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const std::optional<IeEnvelope> envelope = IeEnvelope::open(job->requestUrl());
        IeBridge* bridge = envelope ? bridges().value(envelope->token) : nullptr;
        if (!bridge || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        bridge->handle(job, *envelope);
    }
};

BridgeScheme& scheme() {
    static BridgeScheme* handler = new BridgeScheme(qApp);
    return *handler;
}

QString newToken() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

QString jsonText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString joined(const QStringList& dropped) {
    return dropped.join(QStringLiteral(", "));
}

} // namespace

IeBridge::IeBridge(QWebEnginePage* page, Gate mayServe, OpenLimit mayOpen)
    : QObject(page), m_page(page), m_mayServe(std::move(mayServe)), m_mayOpen(std::move(mayOpen)),
      m_token(newToken()) {
    bridges().insert(m_token, this);
    // A dialog belongs to the document that asked for it; a renderer that ended took it along.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& load) {
        if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            dropRequests();
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &IeBridge::dropRequests);
}

IeBridge::~IeBridge() {
    bridges().remove(m_token);
}

void IeBridge::registerScheme() {
    QWebEngineUrlScheme bridgeScheme(QByteArrayLiteral("tolvane-ie"));
    bridgeScheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Asked from the pages of any system (over http or https, whatever their security policy
    // says of other addresses); the answer names the asking origin, as the engine requires.
    bridgeScheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                          QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(bridgeScheme);
}

void IeBridge::installOn(QWebEngineProfile* profile) {
    profile->installUrlSchemeHandler(QByteArrayLiteral("tolvane-ie"), &scheme());
}

void IeBridge::serve(const QList<QUrl>& origins) {
    m_origins = origins;
    insertScripts();
}

void IeBridge::serveAsDialog(const QJsonValue& arguments, const DialogFeatures& features,
                             int nesting) {
    m_dialogArguments = arguments;
    m_dialogFeatures = features;
    m_nesting = nesting;
    insertScripts();
}

void IeBridge::insertScripts() {
    // A script without an origin to match would run in every page.
    if (m_origins.isEmpty()) {
        PageScripts::replace(m_page, {PageScriptName, BridgeScriptName}, {});
        return;
    }
    const QString served = PageScripts::originList(m_origins);
    const QString events = PageScripts::text(QStringLiteral("ie_events.js"));
    const QString dialog = m_dialogArguments
                               ? jsonText({{QStringLiteral("arguments"), *m_dialogArguments},
                                           {QStringLiteral("width"), m_dialogFeatures.width},
                                           {QStringLiteral("height"), m_dialogFeatures.height}})
                               : QStringLiteral("null");
    // The page's arguments go in last: nothing of theirs is taken for a placeholder.
    PageScripts::replace(
        m_page, {PageScriptName, BridgeScriptName},
        {PageScripts::forOrigins(PageScriptName, m_origins,
                                 PageScripts::text(QStringLiteral("ie_page.js"),
                                                   {{QStringLiteral("%EVENTS%"), events},
                                                    {QStringLiteral("%ORIGINS%"), served},
                                                    {QStringLiteral("%DIALOG%"), dialog}}),
                                 QWebEngineScript::MainWorld, true),
         PageScripts::forOrigins(
             BridgeScriptName, m_origins,
             PageScripts::text(
                 QStringLiteral("ie_bridge.js"),
                 {{QStringLiteral("%EVENTS%"), events},
                  {QStringLiteral("%ORIGINS%"), served},
                  {QStringLiteral("%ADDRESS%"),
                   QStringLiteral("\"%1:%2\"").arg(QLatin1String(IeEnvelope::Scheme), m_token)},
                  {QStringLiteral("%LIMIT%"), QString::number(ielimits::MessageBytes)},
                  {QStringLiteral("%MARK%"), QLatin1String(ScriptsAfterCrash::Mark)}}),
             QWebEngineScript::ApplicationWorld, true)});
}

bool IeBridge::servesOrigin(const QUrl& origin) const {
    return std::any_of(m_origins.cbegin(), m_origins.cend(), [&origin](const QUrl& served) {
        return (origin.scheme() == QLatin1String("http") ||
                origin.scheme() == QLatin1String("https")) &&
               NotificationOrigins::sameHostAndPort(served, origin);
    });
}

QString IeBridge::pageAddress() const {
    return log::safeAddress(m_page->url().toString());
}

void IeBridge::handle(QWebEngineUrlRequestJob* job, const IeEnvelope& envelope) {
    // The asking frame's origin, and the page around it, must be the system's.
    if (!servesOrigin(job->initiator()) || !m_mayServe()) {
        qCInfo(log::compat, "a call from %s refused: not a page of the window's system",
               qUtf8Printable(log::safeAddress(job->initiator().toString())));
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const std::optional<IeMessage> message = IeMessage::decode(envelope.message);
    if (!message) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    act(job, *message, envelope.userGesture);
}

void IeBridge::act(QWebEngineUrlRequestJob* job, const IeMessage& message, bool userGesture) {
    switch (message.call) {
    case IeMessage::Call::ModalDialog:
    case IeMessage::Call::ModelessDialog:
        openDialog(job, message, userGesture);
        return;
    case IeMessage::Call::CloseDialog:
        reply(job, {});
        if (!m_dialogArguments)
            return;
        if (!message.dropped.isEmpty())
            qCInfo(log::compat, "a dialog's returnValue at %s lost what cannot be copied: %s",
                   qUtf8Printable(pageAddress()), qUtf8Printable(joined(message.dropped)));
        Q_EMIT closeRequested(message.value);
        return;
    case IeMessage::Call::ReadClipboard: {
        const QString text = QGuiApplication::clipboard()->text();
        if (text.size() > ielimits::ClipboardText) {
            qCInfo(log::limits, "the clipboard's %lld characters not given to %s: over %lld",
                   static_cast<long long>(text.size()), qUtf8Printable(pageAddress()),
                   static_cast<long long>(ielimits::ClipboardText));
            reply(job, {{QStringLiteral("text"), QJsonValue::Null}});
            return;
        }
        reply(job, {{QStringLiteral("text"), text}});
        return;
    }
    case IeMessage::Call::WriteClipboard:
        QGuiApplication::clipboard()->setText(message.text);
        reply(job, {{QStringLiteral("done"), true}});
        return;
    case IeMessage::Call::MissingControl:
        qCWarning(log::compat,
                  "%s asked for the ActiveX control \"%s\", which the program does not provide",
                  qUtf8Printable(pageAddress()), qUtf8Printable(message.text));
        reply(job, {});
        return;
    }
}

void IeBridge::openDialog(QWebEngineUrlRequestJob* job, const IeMessage& message,
                          bool userGesture) {
    const bool modal = message.call == IeMessage::Call::ModalDialog;
    const QUrl url(message.url);
    const auto refuse = [&](const QString& why, bool toUser) {
        qCInfo(log::limits, "dialog %s from %s refused: %s",
               qUtf8Printable(log::safeAddress(url.toString())), qUtf8Printable(pageAddress()),
               qUtf8Printable(why));
        if (toUser)
            Q_EMIT dialogRefused(why);
        reply(job, {{QStringLiteral("refused"), why}});
    };
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        refuse(QStringLiteral("not a web address"), false);
        return;
    }
    if (m_nesting >= ielimits::DialogNesting) {
        refuse(tr("页面的对话框已嵌套 %1 层，未再打开新的对话框。").arg(ielimits::DialogNesting),
               true);
        return;
    }
    if (const std::optional<QString> refused = m_mayOpen(userGesture)) {
        refuse(*refused, true);
        return;
    }
    if (!message.dropped.isEmpty())
        qCInfo(log::compat, "the arguments of dialog %s from %s lost what cannot be copied: %s",
               qUtf8Printable(log::safeAddress(url.toString())), qUtf8Printable(pageAddress()),
               qUtf8Printable(joined(message.dropped)));
    auto* request = new DialogRequest({url, DialogFeatures::parse(message.features), message.value,
                                       modal, m_nesting + 1, m_origins},
                                      modal ? job : nullptr, this);
    connect(request, &DialogRequest::finished, request, &QObject::deleteLater);
    // A modeless dialog's opener goes on at once.
    if (!modal)
        reply(job, {{QStringLiteral("value"), IeMessage::undefinedValue()}});
    Q_EMIT dialogRequested(request);
    if (!request->isTaken())
        request->finish(IeMessage::undefinedValue());
}

void IeBridge::dropRequests() {
    const QList<DialogRequest*> requests = findChildren<DialogRequest*>(Qt::FindDirectChildrenOnly);
    for (DialogRequest* request : requests)
        delete request;
}

} // namespace tolvane
