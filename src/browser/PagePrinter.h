#pragma once

class QPrinter;
class QString;
class QWebEngineView;

namespace tolvane {

// Draws a browser's page onto a printer as the engine lays it out for print (its print style
// sheet applies), and returns once the pages are drawn. The engine prints asynchronously, so this
// waits in an event loop of its own, as Qt's own printing does; the loop also ends when the page's
// renderer or the browser goes. A printer that writes a PDF file gets the engine's own PDF, which
// keeps the page's text as text; any other printer, and the preview, get the pages as pictures.
// False when nothing was printed; also while the browser is printing already.
bool printPage(QWebEngineView& browser, QPrinter& printer);

// Draws the pages of a PDF file onto a printer, each fitted to the paper; false when the file
// cannot be read.
bool printPdfFile(const QString& file, QPrinter& printer);

} // namespace tolvane
