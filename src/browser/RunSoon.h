#pragma once

#include <functional>

class QObject;

namespace tolvane {

// Runs `work` once the events waiting now have been handled, unless `context` goes first. It runs
// from a zero timer, not from a queued call: the browser engine's own work does not go on in an
// event loop nested inside a queued call, and a print preview waits for the engine in such a loop.
void runSoon(QObject* context, std::function<void()> work);

} // namespace tolvane
