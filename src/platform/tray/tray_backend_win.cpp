#include "platform/tray/QtTrayIcon.h"

namespace tolvane {

TrayIconBackend* TrayIconBackend::create(TrayKind, QObject* parent) {
    return new QtTrayIcon(parent);
}

} // namespace tolvane
