#pragma once

#include <QByteArray>
#include <QString>

// The engine's PDF viewer asks the font configuration for each font a document names but does
// not embed, takes the first TrueType file (.ttf, .ttc) of the answer and reads it whole, and of a
// collection it always opens the first face. The configuration alone answers the standard fonts
// with OpenType files it passes over (a serif face for Helvetica, a proportional one for Courier),
// Chinese text with the Japanese face that comes first in the Noto CJK collections, and Latin text
// asked by the name of a CJK collection with that collection, 20 to 30 MB read whole. These rules
// give the viewer's requests, and only the viewer's, the faces its documents were printed with:
// metric-compatible TrueType families for the standard fonts, and for CJK text a file whose first
// face has the letter forms of the text's language, a Song or Ming face for a Song or Ming name,
// a Hei face for a Hei name. Every other request, a page's and the program's windows', is
// answered as before.
namespace tolvane::PdfFontRules {

// The configuration the program runs with: the rules, then the machine's configuration file.
QByteArray configuration(const QString& machineConfiguration);

// Writes the configuration into `folder` and points this process, and the engine's processes
// that it starts, at it. Call before the application object exists. Does nothing where the
// viewer does not ask this way (Windows), where no configuration is found, or where the file
// cannot be written; and nothing twice when a copy started by this one inherits the setting.
void install(const QString& folder);

} // namespace tolvane::PdfFontRules
