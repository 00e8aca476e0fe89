// The count on the program's entry in a dock or task manager (KDE Plasma, Dash to Dock, Plank):
// the LauncherEntry signal on the session bus, for the program's desktop entry.
#include "platform/tray/TaskbarBadge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <optional>

namespace tolvane {
namespace {

// The desktop entry the package installs (packaging/linux).
const QString ApplicationUri = QStringLiteral("application://example.kelvra.Tolvane.desktop");
const QString Path = QStringLiteral("/com/canonical/unity/launcherentry/tolvane");
const QString Interface = QStringLiteral("com.canonical.Unity.LauncherEntry");

class LauncherEntryBadge final : public TaskbarBadge {
public:
    void show(const Badge& badge) override {
        // Nothing to take away before anything was shown.
        if (badge == m_shown.value_or(Badge::none()))
            return;
        m_shown = badge;
        QDBusMessage update = QDBusMessage::createSignal(Path, Interface, QStringLiteral("Update"));
        // A dock shows numbers only: a mark without a number leaves the count hidden.
        update << ApplicationUri
               << QVariantMap{{QStringLiteral("count"), qint64(badge.number)},
                              {QStringLiteral("count-visible"), badge.kind == Badge::Kind::Number}};
        QDBusConnection::sessionBus().send(update);
    }

    void clearAtEnd() override {
        const bool shown = m_shown && !m_shown->isNone();
        show(Badge::none());
        // A signal is only queued: a round trip to the bus makes sure the last one left before
        // the process ends.
        if (shown)
            QDBusConnection::sessionBus().call(
                QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
                QDBus::Block, 1000);
    }

private:
    std::optional<Badge> m_shown;
};

} // namespace

TaskbarBadge& TaskbarBadge::instance() {
    static LauncherEntryBadge badge;
    return badge;
}

} // namespace tolvane
