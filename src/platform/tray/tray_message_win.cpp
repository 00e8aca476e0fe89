// Windows shows a notification icon's balloon as plain text.
#include "platform/tray/TrayMessage.h"

namespace tolvane::TrayMessage {

QString title(const QString& text) {
    return text;
}

QString body(const QString& text) {
    return text;
}

} // namespace tolvane::TrayMessage
