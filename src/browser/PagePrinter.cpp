#include "browser/PagePrinter.h"

#include <QEventLoop>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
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

bool printPdfFile(const QString& file, QPrinter& printer) {
    QPdfDocument document;
    if (document.load(file) != QPdfDocument::Error::None || document.pageCount() == 0)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        // The page at the printer's resolution, fitted to the paper, its proportions kept.
        const QSizeF points = document.pagePointSize(page);
        QSizeF size = points * printer.resolution() / 72.0;
        size.scale(paper.size(), Qt::KeepAspectRatio);
        const QImage picture = document.render(page, size.toSize());
        painter.drawImage(QRectF(QPointF(0, 0), size), picture);
    }
    return painter.end();
}

} // namespace tolvane
