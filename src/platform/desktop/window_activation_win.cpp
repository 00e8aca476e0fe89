// Windows lets the program that the user turned to bring its windows forward: no token.
#include "platform/desktop/WindowActivation.h"

#include <QWidget>

namespace tolvane {

void WindowActivation::bringForward(QWidget* window, const ActivationToken&) {
    window->raise();
    window->activateWindow();
}

} // namespace tolvane
