#pragma once

#include <QString>

#include <functional>

class QWindow;

namespace tolvane {

// xdg-activation-v1 on the program's own Wayland connection, which Qt 6.4 offers no call for: a
// token goes to the compositor with the window's surface.
class WaylandActivation final {
public:
    // Whether the compositor has xdg-activation.
    static bool isAvailable();
    // Runs `then` once the compositor shows `window` (at once when it does already): a
    // compositor ignores an activation of a surface it does not show.
    static void whenShown(QWindow* window, std::function<void()> then);
    // Activates `window` with `token` once the compositor shows it.
    static void activate(QWindow* window, const QString& token);
};

} // namespace tolvane
