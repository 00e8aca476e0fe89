#include "browser/BrowserKeys.h"

#include "browser/BrowserControl.h"
#include "browser/FindBar.h"
#include "browser/MenuKeys.h"
#include "browser/RunSoon.h"
#include "browser/ZoomMemory.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyCombination>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>

#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <memory>

namespace tolvane {
namespace {

// The key as the table spells it: the keypad's keys as the others, and "+" without the Shift
// that some keyboards need for it.
QKeyCombination spelled(const QKeyEvent& key) {
    Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Plus)
        modifiers &= ~Qt::ShiftModifier;
    return QKeyCombination(modifiers, static_cast<Qt::Key>(key.key()));
}

// Whether the page, or a frame in it that it may look into, has an element with the access key
// `letter`.
QString accessKeyQuery(QChar letter) {
    return QStringLiteral(
               "(function (key) {"
               "  function has(doc) {"
               "    for (const e of doc.querySelectorAll('[accesskey]'))"
               "      if (e.accessKey.toLowerCase().split(/\\s+/).includes(key)) return true;"
               "    for (const f of doc.querySelectorAll('iframe, frame')) {"
               "      try { if (f.contentDocument && has(f.contentDocument)) return true; }"
               "      catch (e) {}"
               "    }"
               "    return false;"
               "  }"
               "  return has(document);"
               "})('%1')")
        .arg(letter.toLower());
}

constexpr qreal ZoomStep = 0.1;
constexpr int WheelStep = 120; // the angle of one notch of a mouse wheel, in eighths of a degree

} // namespace

BrowserKeys* BrowserKeys::install(BrowserControl* browser) {
    return new BrowserKeys(browser);
}

BrowserKeys::BrowserKeys(BrowserControl* browser)
    : QObject(browser), m_browser(browser), m_findBar(new FindBar(browser)) {
    const auto reload = [browser] { browser->reloadPage(); };
    const auto zoomIn = [this] { zoomBy(1); };
    m_bindings = {
        {QKeyCombination(Qt::Key_F5), reload},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_R), reload},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Left), [browser] { browser->back(); }},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Right), [browser] { browser->forward(); }},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F), [this] { m_findBar->open(); }},
        {QKeyCombination(Qt::Key_F3), [this] { m_findBar->findNext(); }},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F3), [this] { m_findBar->findPrevious(); }},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_P), [browser] { browser->printPage(); }},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Plus), zoomIn},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Equal), zoomIn},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Minus), [this] { zoomBy(-1); }},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_0),
         [browser] { browser->zoomTo(ZoomMemory::Default); }},
        {QKeyCombination(Qt::Key_Escape), [this] { escape(); }},
    };
    browser->installEventFilter(this);
    for (QObject* child : browser->children())
        watchPageWidget(child);
    watchWindow();
}

void BrowserKeys::watchWindow() {
    QWidget* window = m_browser->window();
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // A key the page did not use is handed to the browser's parent and passed up to the window,
    // as is a key pressed anywhere else in the window.
    if (window != m_browser)
        window->installEventFilter(this);
}

void BrowserKeys::watchPageWidget(QObject* child) {
    // The engine draws the page in a widget of its own inside the browser, made anew when the
    // page moves to another renderer. It gets the keys and the wheel before the page does.
    if (child->isWidgetType() && child != m_findBar)
        child->installEventFilter(this);
}

bool BrowserKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_browser) {
        if (event->type() == QEvent::ParentChange)
            watchWindow();
        else if (event->type() == QEvent::ChildAdded)
            watchPageWidget(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    if (watched == m_window) {
        return event->type() == QEvent::KeyPress && keyPressed(*static_cast<QKeyEvent*>(event));
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && takesEscape()) {
            escape();
            return true;
        }
        return watched == m_browser->focusProxy() && !m_replaying &&
               menuKeyBeforePage(*static_cast<QKeyEvent*>(event), static_cast<QWidget*>(watched));
    case QEvent::Wheel:
        return wheelTurned(*static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

QMenuBar* BrowserKeys::menuBar() const {
    return m_window ? m_window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

bool BrowserKeys::menuKeyBeforePage(const QKeyEvent& key, QWidget* pageWidget) {
    QMenuBar* bar = menuBar();
    QMenu* menu = MenuKeys::menuFor(bar, spelled(key));
    if (!menu)
        return false;
    // The engine would type the letter into a field of the page before it hands the key back,
    // so the page is asked first: the key goes on to it only when one of its elements has that
    // access key, and opens the menu otherwise.
    std::shared_ptr<QKeyEvent> replay(key.clone());
    m_browser->page()->runJavaScript(
        accessKeyQuery(MenuKeys::letterOf(menu->title())), QWebEngineScript::ApplicationWorld,
        [this, self = QPointer<BrowserKeys>(this), replay, bar = QPointer<QMenuBar>(bar),
         menu = QPointer<QMenu>(menu),
         pageWidget = QPointer<QWidget>(pageWidget)](const QVariant& pageHasKey) {
            if (!self)
                return;
            if (pageHasKey.toBool()) {
                if (pageWidget) {
                    m_replaying = true;
                    QCoreApplication::sendEvent(pageWidget, replay.get());
                    m_replaying = false;
                }
            } else if (bar && menu) {
                MenuKeys::open(bar, menu);
            }
        });
    return true;
}

bool BrowserKeys::keyPressed(const QKeyEvent& key) {
    const QKeyCombination pressed = spelled(key);
    // The menu keys from outside the page, behind the loading view too.
    QMenuBar* bar = menuBar();
    if (QMenu* menu = MenuKeys::menuFor(bar, pressed)) {
        runSoon(this, [bar = QPointer<QMenuBar>(bar), menu = QPointer<QMenu>(menu)] {
            if (bar && menu)
                MenuKeys::open(bar, menu);
        });
        return true;
    }
    // A browser that is not shown (still behind the loading view, or on its way out) has no keys.
    if (!m_browser->isVisible())
        return false;
    const auto binding = std::find_if(m_bindings.cbegin(), m_bindings.cend(),
                                      [&](const auto& bound) { return bound.first == pressed; });
    if (binding == m_bindings.cend())
        return false;
    if (pressed == QKeyCombination(Qt::Key_Escape) && !takesEscape())
        return false;
    // The engine hands a key that the page left alone over from inside its own work; what the
    // key starts (a print preview that waits for the engine, say) runs once that is done.
    runSoon(this, binding->second);
    return true;
}

bool BrowserKeys::takesEscape() const {
    return m_findBar->isOpen() || m_browser->page()->isLoading();
}

void BrowserKeys::escape() {
    if (m_findBar->isOpen())
        m_findBar->dismiss();
    else
        m_browser->stop();
}

bool BrowserKeys::wheelTurned(const QWheelEvent& wheel) {
    // Ctrl + wheel zooms here, not in the engine: the engine's own wheel zoom is not reported,
    // and the page puts its own zoom back the next time it moves to another renderer.
    if (!wheel.modifiers().testFlag(Qt::ControlModifier))
        return false;
    m_wheelAngle += wheel.angleDelta().y();
    const int steps = m_wheelAngle / WheelStep;
    m_wheelAngle -= steps * WheelStep;
    if (steps != 0)
        zoomBy(steps);
    return true;
}

void BrowserKeys::zoomBy(int steps) {
    m_browser->zoomTo(ZoomMemory::bounded(m_browser->zoomFactor() + steps * ZoomStep));
}

} // namespace tolvane
