#pragma once

#include "platform/desktop/ActivationToken.h"

class QWidget;

namespace tolvane {

// Brings a top-level window forward with the token the desktop handed over for it. On Wayland
// the window takes the focus only with a token (xdg-activation); without one it asks for the
// user's attention. On X11 a startup id tells the window manager which launch the window belongs
// to. A window that is not on the screen yet takes the focus once it is.
class WindowActivation final {
public:
    static void bringForward(QWidget* window, const ActivationToken& token);
};

} // namespace tolvane
