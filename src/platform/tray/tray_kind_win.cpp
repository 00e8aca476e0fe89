#include "platform/tray/TrayKind.h"

#include <QSystemTrayIcon>

namespace tolvane {

TrayKind currentTrayKind() {
    return QSystemTrayIcon::isSystemTrayAvailable() ? TrayKind::Windows : TrayKind::None;
}

} // namespace tolvane
