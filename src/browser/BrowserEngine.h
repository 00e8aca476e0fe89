#pragma once

#include <QStringList>

namespace tolvane::BrowserEngine {

// True when this process runs the browser engine without its sandbox: only a process that the
// engine will not sandbox (on Linux, one running as root) turns it off.
bool runsWithoutSandbox();

// The browser engine's command-line switches that the program sets for itself.
QStringList programSwitches();

// Adds the program's switches to those the environment already gives the engine
// (QTWEBENGINE_CHROMIUM_FLAGS). Call before the application object exists.
void prepare();

// The engine's version and the Chromium it is made of, as the diagnostics report names them.
QString versionText();

// How the windows show what the engine draws: through shared OpenGL contexts, or in software
// when the engine runs without the GPU. Call before the application object exists.
void chooseGraphics(const QStringList& engineFlags);

} // namespace tolvane::BrowserEngine
