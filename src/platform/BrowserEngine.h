#pragma once

#include <QStringList>

namespace tolvane::BrowserEngine {

// The browser engine's command-line switches that the program sets for itself.
QStringList programSwitches();

// Adds the program's switches to those the environment already gives the engine
// (QTWEBENGINE_CHROMIUM_FLAGS). Call before the application object exists.
void prepare();

} // namespace tolvane::BrowserEngine
