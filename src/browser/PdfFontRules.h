#pragma once

#include <QByteArray>
#include <QString>

// The engine's PDF viewer asks the font configuration for a font by every name it knows when a
// document uses one of the standard PDF fonts, and reads each font file it is given whole. Asked
// by the name of a CJK font collection for Latin text, the configuration hands it the collection
// itself (20 to 30 MB each), dozens of times: a one-page invoice then waits seconds for its first
// page. These rules give such a request, and only such a request, the Latin font the viewer
// names as its second choice; every other request, a page's included, is answered as before.
namespace tolvane::PdfFontRules {

// The configuration the program runs with: the rules, then the machine's configuration file.
QByteArray configuration(const QString& machineConfiguration);

// Writes the configuration into `folder` and points this process, and the engine's processes
// that it starts, at it. Call before the application object exists. Does nothing where the
// viewer does not ask this way (Windows), where no configuration is found, or where the file
// cannot be written; and nothing twice when a copy started by this one inherits the setting.
void install(const QString& folder);

} // namespace tolvane::PdfFontRules
