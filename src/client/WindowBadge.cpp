#include "client/WindowBadge.h"

#include "browser/BrowserControl.h"
#include "browser/PageNotification.h"
#include "client/NotifyIconRecord.h"
#include "core/UnreadBoard.h"
#include "platform/tray/TrayIcon.h"

#include <QEvent>
#include <QWidget>

namespace tolvane {

WindowBadge::WindowBadge(QWidget* window, BrowserControl* browser, TrayIcon* tray,
                         QString systemKey, UnreadBoard& board)
    : m_window(window), m_tray(tray), m_key(std::move(systemKey)), m_board(board) {
    m_count.setActive(windowIsActive());
    connect(browser, &BrowserControl::badgeSet, this,
            [this](const Badge& badge) { apply([&] { return m_count.pageSet(badge); }); });
    connect(browser, &BrowserControl::pageLeft, this,
            [this] { apply([&] { return m_count.pageGone(); }); });
    connect(browser, &BrowserControl::notificationArrived, this,
            [this] { apply([&] { return m_count.notificationShown(); }, true); });
    m_window->installEventFilter(this);
}

WindowBadge::~WindowBadge() {
    m_board.remove(m_window);
    if (m_tray)
        m_tray->setBadge(Badge::none(), QString());
}

void WindowBadge::broughtBack() {
    apply([&] { return m_count.setActive(true); });
}

bool WindowBadge::windowIsActive() const {
    return m_window->isVisible() && m_window->isActiveWindow() && !m_window->isMinimized();
}

bool WindowBadge::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        apply([&] { return m_count.setActive(windowIsActive()); });
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

template <typename Change> void WindowBadge::apply(Change change, bool newMessage) {
    const Badge before = m_count.badge();
    const bool changed = change();
    const Badge now = m_count.badge();
    if (changed) {
        m_board.set(m_window, m_key, now);
        if (m_tray)
            m_tray->setBadge(now, now.isNone() ? QString() : NotifyIconRecord::tipFor(m_key, now));
    }
    if (m_tray && m_tray->isShown() && (newMessage || Badge::grew(before, now)))
        m_tray->blink();
}

} // namespace tolvane
