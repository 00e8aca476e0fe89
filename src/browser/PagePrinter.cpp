#include "browser/PagePrinter.h"

#include <QEventLoop>
#include <QPaintEngine>
#include <QPointer>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tolvane {
namespace {

// A printer that writes a PDF file, not the preview drawing what that printer would print.
bool writesPdfFile(QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
           printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Pdf;
}

constexpr char PrintingProperty[] = "tolvanePrinting";

} // namespace

bool printPage(QWebEngineView& browser, QPrinter& printer) {
    // The engine takes one print at a time, and does not answer a second one at all.
    if (browser.property(PrintingProperty).toBool())
        return false;
    browser.setProperty(PrintingProperty, true);
    const QPointer<QWebEngineView> alive(&browser);
    QEventLoop loop;
    bool printed = false;
    const auto finished = [&](bool ok) {
        printed = ok;
        loop.quit();
    };
    QWebEnginePage* page = browser.page();
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    QObject::connect(&browser, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (writesPdfFile(printer)) {
        QObject::connect(page, &QWebEnginePage::pdfPrintingFinished, &loop,
                         [&](const QString&, bool ok) { finished(ok); });
        page->printToPdf(printer.outputFileName(), printer.pageLayout(), printer.pageRanges());
    } else {
        QObject::connect(&browser, &QWebEngineView::printFinished, &loop, finished);
        browser.print(&printer);
    }
    loop.exec();
    if (alive)
        alive->setProperty(PrintingProperty, false);
    return printed;
}

} // namespace tolvane
