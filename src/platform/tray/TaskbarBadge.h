#pragma once

#include "core/UnreadCount.h"

namespace tolvane {

// The unread count on the program's entry in the taskbar or dock: the sum over all windows.
// Each operating system has its own implementation.
class TaskbarBadge {
public:
    virtual ~TaskbarBadge() = default;
    // Shows `badge` there; Badge::none() takes the count away. The same badge again sends nothing.
    virtual void show(const Badge& badge) = 0;
    // Takes the count away for good, as the program ends: it must have left before the process.
    virtual void clearAtEnd() { show(Badge::none()); }

    // The taskbar entry of this program.
    static TaskbarBadge& instance();
};

} // namespace tolvane
