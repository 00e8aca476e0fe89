#include "client/RecoveryRules.h"

#include <algorithm>
#include <iterator>

namespace tolvane::RecoveryRules {

bool retries(SystemAddress::Fallback why) {
    using Fallback = SystemAddress::Fallback;
    switch (why) {
    case Fallback::LookupFailed:
    case Fallback::Unreachable:
    case Fallback::TimedOut:
    case Fallback::BadStatus:
    case Fallback::EmptyPage:
    case Fallback::Broken:
    case Fallback::Proxy:
        return true;
    case Fallback::None:
    case Fallback::Refused:
    case Fallback::Certificate:
        break;
    }
    return false;
}

bool retriesLoadError(int code) {
    // The engine's network error numbers.
    static constexpr int passing[] = {
        -7,   // timed out
        -12,  // network I/O suspended (the computer went to sleep)
        -15,  // socket not connected
        -21,  // network changed
        -100, // connection closed
        -101, // connection reset
        -102, // connection refused
        -103, // connection aborted
        -104, // connection failed
        -105, // name not resolved
        -106, // internet disconnected
        -109, // address unreachable
        -111, // tunnel connection failed (proxy)
        -118, // connection timed out
        -130, // proxy connection failed
        -131, // mandatory proxy configuration failed
        -137, // name resolution failed
        -324, // empty response
    };
    return std::find(std::begin(passing), std::end(passing), code) != std::end(passing);
}

} // namespace tolvane::RecoveryRules
