#include "browser/PdfFontRules.h"

namespace tolvane::PdfFontRules {

// The viewer finds its fonts through the system's own font service here.
void install(const QString&) {}

} // namespace tolvane::PdfFontRules
