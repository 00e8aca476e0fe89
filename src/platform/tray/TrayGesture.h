#pragma once

#include "platform/tray/TrayKind.h"

namespace tolvane {

// What the user did to an icon in the notification area, as the desktop reports it.
enum class TrayGesture {
    Click,       // a single click (a StatusNotifierItem's `Activate`)
    DoubleClick, // only where the tray tells a double click apart
    MiddleClick, // a StatusNotifierItem's `SecondaryActivate`
};

enum class TrayResponse { Nothing, Restore };

// Which gesture brings a window back from its icon on each kind of notification area: the
// double click where the tray reports one; a click on a StatusNotifier panel, whose protocol
// has no double click. Nothing happens while the icon is away (the window is back already, and
// the second click of a double click arrives late).
TrayResponse respondTo(TrayKind kind, TrayGesture gesture, bool iconShown);

} // namespace tolvane
