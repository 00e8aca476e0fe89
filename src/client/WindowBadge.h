#pragma once

#include "core/UnreadCount.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace tolvane {

class BrowserControl;
class TrayIcon;
class UnreadBoard;

// The unread count of one loaded client window (see UnreadCount), kept from what its browser
// and the window tell: the page's own count, the notifications shown, the page going, the window
// becoming the active one. It shows on the window's icon in the notification area, with a tip
// that names the system and the count and a blink for a new message there, and goes to the
// board that sums all windows. It ends with the window's load: a reload or close takes the count.
class WindowBadge final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(WindowBadge)

public:
    WindowBadge(QWidget* window, BrowserControl* browser, TrayIcon* tray, QString systemKey,
                UnreadBoard& board);
    ~WindowBadge() override;

    Badge badge() const { return m_count.badge(); }
    // The user brought the window back from the notification area: its news are read.
    void broughtBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Applies one change to the count, then shows the result.
    template <typename Change> void apply(Change change, bool newMessage = false);
    bool windowIsActive() const;

    QWidget* m_window;
    QPointer<TrayIcon> m_tray;
    QString m_key;
    UnreadBoard& m_board;
    UnreadCount m_count;
};

} // namespace tolvane
