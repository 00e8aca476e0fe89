// Windows shows a notification icon's balloon as plain text.
#include "platform/tray/TrayMessage.h"

#include <QSystemTrayIcon>

namespace tolvane::TrayMessage {

QString title(const QString& text) {
    return text;
}

QString body(const QString& text) {
    return text;
}

QString areaKind() {
    return QSystemTrayIcon::isSystemTrayAvailable() ? QStringLiteral("Windows 通知区域")
                                                    : QStringLiteral("没有通知区域");
}

} // namespace tolvane::TrayMessage
