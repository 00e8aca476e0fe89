#include "net/ProxyRules.h"

namespace tolvane {

// The browser engine on Linux follows the environment's proxy variables.
ProxyRules ProxyRules::ofEnvironment() {
    return parse([](const char* name) { return qEnvironmentVariable(name); });
}

} // namespace tolvane
