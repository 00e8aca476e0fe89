#include "browser/BrowserKeys.h"

#include "browser/BrowserControl.h"
#include "browser/FindBar.h"
#include "browser/RunSoon.h"
#include "browser/ZoomMemory.h"

#include <QChildEvent>
#include <QKeyCombination>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

namespace tolvane {
enum class BrowserKeys::Command {
    Reload,
    Back,
    Forward,
    Find,
    FindNext,
    FindPrevious,
    Print,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    Escape,
};

namespace {

using Command = BrowserKeys::Command;

struct Binding {
    QKeyCombination keys;
    Command command;
};

constexpr Binding Bindings[] = {
    {QKeyCombination(Qt::Key_F5), Command::Reload},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_R), Command::Reload},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Left), Command::Back},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Right), Command::Forward},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_F), Command::Find},
    {QKeyCombination(Qt::Key_F3), Command::FindNext},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_F3), Command::FindPrevious},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_P), Command::Print},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Plus), Command::ZoomIn},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Equal), Command::ZoomIn},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Minus), Command::ZoomOut},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_0), Command::ZoomReset},
    {QKeyCombination(Qt::Key_Escape), Command::Escape},
};

// The key as the table spells it: the keypad's keys as the others, and "+" without the Shift
// that some keyboards need for it.
QKeyCombination spelled(const QKeyEvent& key) {
    Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Plus)
        modifiers &= ~Qt::ShiftModifier;
    return QKeyCombination(modifiers, static_cast<Qt::Key>(key.key()));
}

constexpr qreal ZoomStep = 0.1;
constexpr int WheelStep = 120; // the angle of one notch of a mouse wheel, in eighths of a degree

} // namespace

BrowserKeys* BrowserKeys::install(BrowserControl* browser) {
    return new BrowserKeys(browser);
}

BrowserKeys::BrowserKeys(BrowserControl* browser)
    : QObject(browser), m_browser(browser), m_findBar(new FindBar(browser)) {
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
        return false;
    case QEvent::Wheel:
        return wheelTurned(*static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

bool BrowserKeys::keyPressed(const QKeyEvent& key) {
    // A browser that is not shown (still behind the loading view, or on its way out) has no keys.
    if (!m_browser->isVisible())
        return false;
    const QKeyCombination pressed = spelled(key);
    const auto* binding = std::find_if(std::begin(Bindings), std::end(Bindings),
                                       [&](const Binding& b) { return b.keys == pressed; });
    if (binding == std::end(Bindings))
        return false;
    if (binding->command == Command::Escape && !takesEscape())
        return false;
    // The engine hands a key that the page left alone over from inside its own work; what the
    // key starts (a print preview that waits for the engine, say) runs once that is done.
    runSoon(this, [this, command = binding->command] { run(command); });
    return true;
}

void BrowserKeys::run(Command command) {
    switch (command) {
    case Command::Reload:
        m_browser->reload();
        break;
    case Command::Back:
        m_browser->back();
        break;
    case Command::Forward:
        m_browser->forward();
        break;
    case Command::Find:
        m_findBar->open();
        break;
    case Command::FindNext:
        m_findBar->findNext();
        break;
    case Command::FindPrevious:
        m_findBar->findPrevious();
        break;
    case Command::Print:
        m_browser->printPage();
        break;
    case Command::ZoomIn:
        zoomBy(1);
        break;
    case Command::ZoomOut:
        zoomBy(-1);
        break;
    case Command::ZoomReset:
        m_browser->zoomTo(ZoomMemory::Default);
        break;
    case Command::Escape:
        escape();
        break;
    }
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
