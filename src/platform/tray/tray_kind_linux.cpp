// A panel that hosts StatusNotifierItems says so on the session bus: its watcher is there and
// has a host registered. Without one, Qt's icon goes into an XEmbed tray when the screen has one.
#include "platform/tray/TrayKind.h"

#include "platform/tray/StatusNotifierWatcher.h"

#include <QSystemTrayIcon>

namespace tolvane {

TrayKind currentTrayKind() {
    if (StatusNotifierWatcher::hasHost())
        return TrayKind::StatusNotifier;
    return QSystemTrayIcon::isSystemTrayAvailable() ? TrayKind::XEmbed : TrayKind::None;
}

} // namespace tolvane
