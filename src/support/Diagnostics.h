#pragma once

#include "core/DiagnosticsReport.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tolvane {

class Desktop;

// Gathers the diagnostics report's state: the program and the desktop, each system's address
// file, trusted certificates and zoom, the proxy and the log; with `live`, the client windows
// that are open now (their check, waiting, unread count and renderers).
namespace Diagnostics {

// When the last run ended abnormally, as the program found at its start.
void setLastRunEnd(const std::optional<QDateTime>& when);

// What the client windows' layer knows of a system and adds to its state: where its address
// comes from and, with `live`, its open windows (their check, waiting and renderers). The
// program sets it before anything is gathered.
using SystemPart =
    std::function<void(const Desktop& desktop, bool live, DiagnosticsState::System& system)>;
void setSystemPart(SystemPart part);

DiagnosticsState gather(const Desktop& desktop, bool live);

// The report's text of gather().
QString report(const Desktop& desktop, bool live);

} // namespace Diagnostics
} // namespace tolvane
