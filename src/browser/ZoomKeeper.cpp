#include "browser/ZoomKeeper.h"

#include "browser/BrowserControl.h"
#include "browser/ZoomMemory.h"

#include <cstdio>

namespace tolvane {

void keepZoom(BrowserControl* browser, const ZoomMemory& memory, const QString& system) {
    browser->setZoomFactor(memory.factorFor(system));
    QObject::connect(browser, &BrowserControl::zoomChosen, browser, [memory, system](qreal factor) {
        QString error;
        // A zoom that cannot be kept is not worth a box: the page shows it anyway.
        if (!memory.remember(system, factor, &error))
            std::fprintf(stderr, "tolvane: the zoom was not kept: %s\n", qUtf8Printable(error));
    });
}

} // namespace tolvane
