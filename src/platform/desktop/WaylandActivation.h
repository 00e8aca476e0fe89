#pragma once

#include <QString>

class QWindow;

namespace tolvane {

// xdg-activation-v1 on the program's own Wayland connection, which Qt 6.4 offers no call for: a
// token goes to the compositor with the window's surface.
class WaylandActivation final {
public:
    // Activates `window` with `token` once the compositor shows it (at once when it does
    // already); false when the window has no surface or the compositor has no xdg-activation.
    static bool activate(QWindow* window, const QString& token);
};

} // namespace tolvane
