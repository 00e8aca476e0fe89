#include "net/ProxyRules.h"

namespace tolvane {

// The browser engine on Windows follows the system's proxy settings and no environment
// variable; the program's own fetches ask the same settings (see proxyForRequest).
ProxyRules ProxyRules::ofEnvironment() {
    return {};
}

} // namespace tolvane
