#pragma once

#include "platform/tray/TrayKind.h"

namespace tolvane {

// What the user did to an icon in the notification area, as the desktop reports it.
enum class TrayGesture {
    Click,       // a single click (a StatusNotifierItem's `Activate`)
    DoubleClick, // only where the tray tells a double click apart
    MiddleClick, // a StatusNotifierItem's `SecondaryActivate`
};

// Where an icon is in its life: on the notification area for its window; still there, doing
// nothing, while a double click that brought the window back is not over yet; or gone.
enum class IconState { Shown, Leaving, Gone };

enum class TrayResponse {
    Nothing,
    Restore,       // the window comes back, and its icon goes at once
    RestoreLeaving // the window comes back; its icon leaves once a double click would be over
};

// Which gesture brings a window back from its icon on each kind of notification area: the
// double click where the tray reports one; a click on a StatusNotifier panel, whose protocol
// has no double click. There the panel acts on the first click of a double click, and a panel
// that closes the gap of an icon that went (KDE Plasma) would give the second click to the
// neighbour, so the icon stays where it is, doing nothing, until the double click is over.
// Nothing happens while the icon is leaving or gone (the window is back already).
TrayResponse respondTo(TrayKind kind, TrayGesture gesture, IconState icon);

} // namespace tolvane
