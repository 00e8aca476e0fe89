#include "browser/ZoomKeeper.h"

#include "browser/BrowserControl.h"
#include "browser/ZoomMemory.h"

#include <QWebEnginePage>

#include <cstdio>
#include <memory>

namespace tolvane {

void keepZoom(BrowserControl* browser, const ZoomMemory& memory, const QString& system) {
    const auto wanted = std::make_shared<qreal>(memory.factorFor(system));
    browser->setZoomFactor(*wanted);
    // The engine drops a zoom that is set while it changes the page's renderer (the page then
    // keeps the zoom it had before), so each load checks that the page shows the chosen one.
    const auto keep = [browser, wanted] {
        if (qAbs(browser->zoomFactor() - *wanted) > 0.001)
            browser->setZoomFactor(*wanted);
    };
    QObject::connect(browser->page(), &QWebEnginePage::loadStarted, browser, keep);
    QObject::connect(browser->page(), &QWebEnginePage::loadFinished, browser, keep);
    QObject::connect(
        browser, &BrowserControl::zoomChosen, browser, [memory, system, wanted](qreal factor) {
            *wanted = factor;
            QString error;
            // A zoom that cannot be kept is not worth a box: the page shows it anyway.
            if (!memory.remember(system, factor, &error))
                std::fprintf(stderr, "tolvane: the zoom was not kept: %s\n", qUtf8Printable(error));
        });
}

} // namespace tolvane
