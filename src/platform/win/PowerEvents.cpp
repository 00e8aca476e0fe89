#include "platform/win/PowerEvents.h"

#include <windows.h>

namespace tolvane::win {

bool isResumeMessage(const void* message) {
    const auto* msg = static_cast<const MSG*>(message);
    return msg && msg->message == WM_POWERBROADCAST &&
           (msg->wParam == PBT_APMRESUMEAUTOMATIC || msg->wParam == PBT_APMRESUMESUSPEND);
}

} // namespace tolvane::win
