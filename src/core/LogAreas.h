#pragma once

#include <QLoggingCategory>
#include <QString>

// The areas of the program's log, one logging category each. Information and above go to the
// log file; `--verbose` or QT_LOGGING_RULES ("tolvane.recovery.debug=true") add the details.
namespace tolvane::log {

Q_DECLARE_LOGGING_CATEGORY(program)       // start, end, the last run's end
Q_DECLARE_LOGGING_CATEGORY(startup)       // a window's start-up check
Q_DECLARE_LOGGING_CATEGORY(recovery)      // waiting for a system, retries and what set them off
Q_DECLARE_LOGGING_CATEGORY(certificates)  // refused and trusted certificates
Q_DECLARE_LOGGING_CATEGORY(proxy)         // the proxy in force
Q_DECLARE_LOGGING_CATEGORY(renderer)      // renderer processes that ended
Q_DECLARE_LOGGING_CATEGORY(downloads)     // downloads started and ended
Q_DECLARE_LOGGING_CATEGORY(limits)        // what a bound refused
Q_DECLARE_LOGGING_CATEGORY(notifications) // page notifications: counts, never their text
Q_DECLARE_LOGGING_CATEGORY(updates)       // checks for a new version and what they found
Q_DECLARE_LOGGING_CATEGORY(compat)        // what pages made for IE asked: dialogs, controls it lacks

// Every area's name starts so; only these lines are the program's own.
inline constexpr char AreaPrefix[] = "tolvane.";

// An address as the log and the diagnostics report may show it: without the user name and
// password, the query and the fragment. A text that is no address (a short code, a host) is
// given back as it is, cut at the first '?' or '#'.
QString safeAddress(const QString& address);

} // namespace tolvane::log
