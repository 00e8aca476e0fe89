#pragma once

#include "client/NotifyIconRecord.h"
#include "platform/desktop/ActivationToken.h"

#include <QObject>
#include <QPointer>

class QMenu;
class QWidget;

namespace tolvane {

class Desktop;
class Download;
class PageNotification;
class SystemRecovery;
class TrayIcon;

// A client window's life in the notification area: going there (or, where the desktop has
// none, minimised on the taskbar) and coming back from the icon; the icon's record, its picture
// greyed and its tip while the window waits for its system; the messages next to the icon (a
// page's notifications, downloads that ended there) and their clicks; and a page's notification
// on the desktop while the window is not in the notification area.
class TrayPresence final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(TrayPresence)

public:
    // `record` is the window's own, filled each time it goes to the notification area; `menu`
    // is the icon's context menu.
    TrayPresence(QWidget* window, Desktop& desktop, NotifyIconRecord& record,
                 SystemRecovery* recovery, QMenu* menu);

    // The window goes to the notification area: its icon shows, the window hides.
    void goToTray();
    // Back from the icon: maximised, on top, focused with `token` (the one handed over for it;
    // without one it asks for the user's attention where the desktop wants a token), the icon
    // and its message gone.
    void bringBack(const ActivationToken& token = {});
    // The window unloads: the icon goes.
    void leave();
    bool isInTray() const;
    TrayIcon* icon() const { return m_tray; }

    // A page's notification: next to the icon while the window is in the notification area,
    // else on the desktop. A click on it brings the window back, and the page hears of it.
    void showNotification(PageNotification* notification);
    // A download of a window in the notification area says next to the icon how it ended.
    void reportDownload(Download* download);

Q_SIGNALS:
    // The user brought the window back from the notification area, or from a notification.
    void broughtBack();

private:
    // The icon's picture and tip, greyed and saying so while the window waits for its system.
    NotifyIconRecord currentRecord() const;
    void showWaiting();
    // A message next to the icon; a click on it brings the window back and, when the message is
    // a page's `notification`, the page hears of the click.
    void showMessage(const QString& title, const QString& body, PageNotification* notification);
    void openFromNotification(const QPointer<PageNotification>& notification,
                              const ActivationToken& token);

    QWidget* m_window;
    Desktop& m_desktop;
    NotifyIconRecord& m_record;
    SystemRecovery* m_recovery;
    QMenu* m_menu;
    TrayIcon* m_tray;
    QPointer<PageNotification> m_trayNotification; // the last one shown next to the icon
};

} // namespace tolvane
