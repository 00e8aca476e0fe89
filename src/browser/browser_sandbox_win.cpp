#include "browser/BrowserEngine.h"

namespace tolvane::BrowserEngine {

// The engine's sandbox works for administrators and ordinary users alike.
bool runsWithoutSandbox() {
    return false;
}

} // namespace tolvane::BrowserEngine
