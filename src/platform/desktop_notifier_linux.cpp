// Notifications through the freedesktop.org notification service on the session bus.
#include "platform/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tolvane {
namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
const QString DefaultAction = QStringLiteral("default"); // a click on the notification itself

class FreedesktopNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    FreedesktopNotifier() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(notificationClosed(uint, uint)));
    }

    Handle show(const QString& title, const QString& body, std::function<void()> clicked,
                std::function<void()> dismissed) override {
        // A service that reads markup in the body would take a page's "<b>" for markup.
        const QDBusReply<uint> id = QDBusConnection::sessionBus().call(
            method(QStringLiteral("Notify"))
            << QCoreApplication::applicationName() << uint(0) << QString() << title
            << (readsMarkup() ? body.toHtmlEscaped() : body)
            << QStringList{DefaultAction, QCoreApplication::translate("Notification", "打开")}
            << QVariantMap{} << -1);
        if (!id.isValid() || id.value() == 0)
            return 0;
        m_shown.insert(id.value(), {std::move(clicked), std::move(dismissed)});
        return id.value();
    }

    void withdraw(Handle handle) override {
        if (!m_shown.remove(handle))
            return;
        QDBusConnection::sessionBus().call(
            method(QStringLiteral("CloseNotification")) << uint(handle), QDBus::NoBlock);
    }

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action) {
        if (action != DefaultAction)
            return;
        const Shown shown = m_shown.take(id);
        if (shown.clicked)
            shown.clicked();
    }
    void notificationClosed(uint id, uint) {
        const Shown shown = m_shown.take(id);
        if (shown.dismissed)
            shown.dismissed();
    }

private:
    static QDBusMessage method(const QString& name) {
        return QDBusMessage::createMethodCall(Service, Path, Interface, name);
    }

    // Asked of the service until it has answered once.
    bool readsMarkup() {
        if (!m_readsMarkup) {
            const QDBusReply<QStringList> capabilities =
                QDBusConnection::sessionBus().call(method(QStringLiteral("GetCapabilities")));
            if (!capabilities.isValid())
                return false;
            m_readsMarkup = capabilities.value().contains(QStringLiteral("body-markup"));
        }
        return *m_readsMarkup;
    }

    struct Shown {
        std::function<void()> clicked;
        std::function<void()> dismissed;
    };
    QHash<Handle, Shown> m_shown;
    std::optional<bool> m_readsMarkup;
};

} // namespace

DesktopNotifier& DesktopNotifier::instance() {
    static FreedesktopNotifier notifier;
    return notifier;
}

} // namespace tolvane

#include "desktop_notifier_linux.moc"
