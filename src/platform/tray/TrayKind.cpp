#include "platform/tray/TrayKind.h"

namespace tolvane {

QString trayKindName(TrayKind kind) {
    switch (kind) {
    case TrayKind::Windows:
        return QStringLiteral("Windows 通知区域");
    case TrayKind::XEmbed:
        return QStringLiteral("XEmbed 系统托盘");
    case TrayKind::StatusNotifier:
        return QStringLiteral("StatusNotifierItem（org.kde.StatusNotifierWatcher）");
    case TrayKind::None:
        break;
    }
    return QStringLiteral("没有通知区域");
}

} // namespace tolvane
