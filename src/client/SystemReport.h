#pragma once

#include "core/DiagnosticsReport.h"

namespace tolvane {

class Desktop;

// What the client windows' layer tells the diagnostics report of a system: where its address
// comes from (the user's file or the one beside the program, and what it holds) and, with
// `live`, its loaded windows: the address the first resolved to, the latest check of any, whether
// one waits to try again, and each window's place, page and renderer's memory.
namespace SystemReport {

void addTo(const Desktop& desktop, bool live, DiagnosticsState::System& system);

} // namespace SystemReport
} // namespace tolvane
