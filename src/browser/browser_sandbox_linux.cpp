#include "browser/BrowserEngine.h"

#include <unistd.h>

namespace tolvane::BrowserEngine {

// The engine refuses to start its sandbox for root; any other user keeps it.
bool runsWithoutSandbox() {
    return geteuid() == 0;
}

} // namespace tolvane::BrowserEngine
