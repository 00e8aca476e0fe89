#include "browser/SpareBrowser.h"

#include "browser/BrowserControl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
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

// Waits for the first paint of a window, then lets the event loop finish that frame before
// the engine starts, so the window is on screen first.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget* window, Desktop& desktop) : QObject(window), m_desktop(desktop) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            Desktop& desktop = m_desktop;
            QTimer::singleShot(0, watched, [&desktop] { SpareBrowser::prepare(desktop); });
            deleteLater();
        }
        return false;
    }

private:
    Desktop& m_desktop;
};

} // namespace

void SpareBrowser::prepareAfterFirstPaint(QWidget* firstWindow, Desktop& desktop) {
    new AfterFirstPaint(firstWindow, desktop);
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
