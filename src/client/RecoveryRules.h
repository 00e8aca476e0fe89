#pragma once

#include "client/SystemAddress.h"

namespace tolvane {

// Which failures pass by themselves, so that a window tries again on its own, and which wait
// for the user.
namespace RecoveryRules {

// A start-up that ended on the fallback page for `why`: a lookup that failed, a server that
// could not be reached, did not answer in time or answered with an error status, an empty or
// broken answer and a proxy that failed may all pass. A certificate waits for the user, and a
// page that says that the system does not exist is the server's own answer.
bool retries(SystemAddress::Fallback why);

// A top-level load that failed with the browser engine's error `code`: negative codes are the
// engine's network errors, positive ones the status a server answered with. Only network
// errors that pass by themselves are retried: refused, unreachable, timed out, a name not
// resolved, a connection reset or closed, an empty answer, a proxy that failed, the network
// gone or changed. Not a certificate error, not a load the user (or the page) stopped, not a
// status.
bool retriesLoadError(int code);

} // namespace RecoveryRules
} // namespace tolvane
