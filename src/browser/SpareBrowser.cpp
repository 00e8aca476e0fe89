#include "browser/SpareBrowser.h"

#include "browser/BrowserControl.h"
#include "platform/desktop/FirstPaint.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace tolvane {
namespace {

struct Spare {
    QPointer<BrowserControl> browser;
    Desktop* desktop = nullptr;
};

Spare& spare() {
    static Spare held;
    return held;
}

} // namespace

void SpareBrowser::prepareAfterFirstPaint(QWidget* firstWindow, Desktop& desktop) {
    afterFirstPaint(firstWindow, [&desktop] { prepare(desktop); });
}

void SpareBrowser::prepare(Desktop& desktop) {
    Spare& held = spare();
    if (held.browser)
        return;
    held.desktop = &desktop;
    held.browser = new BrowserControl(desktop, nullptr);
    // A blank page starts the renderer process that the first real page then goes on in.
    held.browser->setUrl(QUrl(QStringLiteral("about:blank")));
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, held.browser, &SpareBrowser::discard);
}

BrowserControl* SpareBrowser::take(Desktop& desktop, QWidget* parent) {
    Spare& held = spare();
    if (!held.browser || held.desktop != &desktop)
        return new BrowserControl(desktop, parent);
    BrowserControl* browser = held.browser;
    held.browser = nullptr;
    QObject::disconnect(qApp, nullptr, browser, nullptr);
    browser->setParent(parent);
    return browser;
}

void SpareBrowser::discard() {
    delete spare().browser.data();
}

} // namespace tolvane
