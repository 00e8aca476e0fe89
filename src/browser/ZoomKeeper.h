#pragma once

#include <QString>

namespace tolvane {

class BrowserControl;
class ZoomMemory;

// The browser shows its system's pages at the zoom kept for the system, and every zoom the user
// chooses in it is kept for the system's next windows, after a restart too.
void keepZoom(BrowserControl* browser, const ZoomMemory& memory, const QString& system);

} // namespace tolvane
