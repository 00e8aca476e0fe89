// Notifications through the freedesktop.org notification service on the session bus.
#include "platform/desktop/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace tolvane {
namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default"); // a click on the notification itself

// Nothing here waits for the notification service: a busy or hung service, or a page that
// notifies without pause, never holds up the user-interface thread. Calls go out
// asynchronously; a notification's handle is the program's own, matched to the service's id
// when its answer comes.
class FreedesktopNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    FreedesktopNotifier() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(notificationClosed(uint, uint)));
        // The token for the window a click brings forward comes just before the click.
        bus.connect(Service, Path, Interface, QStringLiteral("ActivationToken"), this,
                    SLOT(activationToken(uint, QString)));
        // Whether the service reads markup in a body decides how a body is sent; until it has
        // said so, notifications wait.
        auto* asked = new QDBusPendingCallWatcher(
            bus.asyncCall(method(QStringLiteral("GetCapabilities"))), this);
        connect(asked, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* call) {
                    call->deleteLater();
                    const QDBusPendingReply<QStringList> capabilities = *call;
                    m_readsMarkup = capabilities.isValid() &&
                                    capabilities.value().contains(QStringLiteral("body-markup"));
                    for (const Handle handle : std::exchange(m_waiting, {}))
                        send(handle);
                });
    }

    Handle show(const QString& title, const QString& body, Clicked clicked,
                std::function<void()> dismissed) override {
        if (!QDBusConnection::sessionBus().isConnected())
            return 0;
        const Handle handle = ++m_last;
        m_shown.insert(handle, {title, body, std::move(clicked), std::move(dismissed), 0});
        if (m_readsMarkup)
            send(handle);
        else
            m_waiting.append(handle);
        return handle;
    }

    void withdraw(Handle handle) override {
        const auto shown = m_shown.constFind(handle);
        if (shown == m_shown.constEnd())
            return;
        const uint id = shown->id;
        m_shown.erase(shown);
        m_waiting.removeOne(handle);
        // One still on its way is taken off when the service has said which it is.
        if (id != 0)
            close(id);
    }

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action) {
        if (action != DefaultAction)
            return;
        const Shown shown = take(id);
        const ActivationToken token = m_tokens.take(ComeBackTokens::Request::NotificationClick, id);
        if (shown.clicked)
            shown.clicked(token);
    }
    void activationToken(uint id, const QString& token) {
        if (id != 0 && findShown(id) != m_shown.end())
            m_tokens.providedForNotification(id, token);
    }
    void notificationClosed(uint id, uint) {
        m_tokens.notificationClosed(id);
        const Shown shown = take(id);
        if (shown.dismissed)
            shown.dismissed();
    }

private:
    struct Shown {
        QString title;
        QString body;
        Clicked clicked;
        std::function<void()> dismissed;
        uint id = 0; // the service's, once it has answered
    };

    static QDBusMessage method(const QString& name) {
        return QDBusMessage::createMethodCall(Service, Path, Interface, name);
    }

    static void close(uint id) {
        QDBusConnection::sessionBus().call(method(QStringLiteral("CloseNotification")) << id,
                                           QDBus::NoBlock);
    }

    void send(Handle handle) {
        const auto shown = m_shown.constFind(handle);
        if (shown == m_shown.constEnd())
            return;
        // A service that reads markup in the body would take a page's "<b>" for markup; the
        // summary is plain text by the standard.
        const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(
            method(QStringLiteral("Notify"))
            << QCoreApplication::applicationName() << uint(0) << QString() << shown->title
            << (*m_readsMarkup ? shown->body.toHtmlEscaped() : shown->body)
            << QStringList{DefaultAction, QCoreApplication::translate("Notification", "打开")}
            << QVariantMap{} << -1);
        auto* watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, handle](QDBusPendingCallWatcher* answered) {
                    answered->deleteLater();
                    const QDBusPendingReply<uint> id = *answered;
                    if (!id.isValid() || id.value() == 0) {
                        m_shown.remove(handle); // no service: neither function runs
                        return;
                    }
                    const auto shown = m_shown.find(handle);
                    if (shown == m_shown.end()) {
                        close(id.value()); // withdrawn while on its way
                        return;
                    }
                    shown->id = id.value();
                });
    }

    QHash<Handle, Shown>::iterator findShown(uint id) {
        for (auto shown = m_shown.begin(); shown != m_shown.end(); ++shown)
            if (shown->id == id && id != 0)
                return shown;
        return m_shown.end();
    }

    // The notification the service knows as `id`, no longer kept.
    Shown take(uint id) {
        const auto shown = findShown(id);
        if (shown == m_shown.end())
            return {};
        Shown taken = std::move(*shown);
        m_shown.erase(shown);
        return taken;
    }

    Handle m_last = 0;
    QHash<Handle, Shown> m_shown;
    QList<Handle> m_waiting; // until the service has told whether it reads markup
    std::optional<bool> m_readsMarkup;
    ComeBackTokens m_tokens; // the service's, for the clicks to come
};

} // namespace

DesktopNotifier& DesktopNotifier::instance() {
    static FreedesktopNotifier notifier;
    return notifier;
}

} // namespace tolvane

#include "desktop_notifier_linux.moc"
