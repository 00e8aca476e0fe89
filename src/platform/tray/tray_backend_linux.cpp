#include "platform/tray/QtTrayIcon.h"
#include "platform/tray/StatusNotifierItem.h"

namespace tolvane {

TrayIconBackend* TrayIconBackend::create(TrayKind kind, QObject* parent) {
    if (kind == TrayKind::StatusNotifier)
        return new StatusNotifierItem(parent);
    return new QtTrayIcon(parent);
}

} // namespace tolvane
