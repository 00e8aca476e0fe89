#include "platform/tray/TrayGesture.h"

namespace tolvane {

TrayResponse respondTo(TrayKind kind, TrayGesture gesture, IconState icon) {
    if (icon != IconState::Shown)
        return TrayResponse::Nothing;
    switch (kind) {
    case TrayKind::StatusNotifier:
        return gesture == TrayGesture::Click ? TrayResponse::RestoreLeaving : TrayResponse::Nothing;
    case TrayKind::Windows:
    case TrayKind::XEmbed:
        return gesture == TrayGesture::DoubleClick ? TrayResponse::Restore : TrayResponse::Nothing;
    case TrayKind::None:
        break;
    }
    return TrayResponse::Nothing;
}

} // namespace tolvane
