#pragma once

// Plain Windows calls, no Qt: the power broadcasts a window receives.
namespace tolvane::win {

// Whether `message` (a MSG) is the broadcast that the computer resumed from sleep, whether
// automatically or by the user.
bool isResumeMessage(const void* message);

} // namespace tolvane::win
