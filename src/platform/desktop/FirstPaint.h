#pragma once

#include <functional>

class QWidget;

namespace tolvane {

// Runs `work` once `window` has been painted for the first time and the event loop has finished
// that frame, so that the window is on the screen before the work starts. Nothing runs when the
// window goes first.
void afterFirstPaint(QWidget* window, std::function<void()> work);

} // namespace tolvane
