#pragma once

#include <QString>

namespace tolvane {

// How the desktop hosts an icon in its notification area.
enum class TrayKind {
    None,           // no notification area (GNOME without an extension)
    Windows,        // the Windows taskbar's notification area
    XEmbed,         // each icon a window of the program's own inside the tray (X11)
    StatusNotifier, // the panel draws the icon from an item on the session bus
};

// The kind of notification area the desktop offers now; asked again for each new icon, so that
// a panel started or ended meanwhile counts.
TrayKind currentTrayKind();

// What the diagnostics report calls a kind.
QString trayKindName(TrayKind kind);

} // namespace tolvane
