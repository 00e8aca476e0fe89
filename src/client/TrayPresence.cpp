#include "client/TrayPresence.h"

#include "browser/Download.h"
#include "browser/NotificationLimit.h"
#include "browser/PageNotification.h"
#include "client/SystemRecovery.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/desktop/WindowActivation.h"
#include "platform/tray/TrayIcon.h"
#include "platform/tray/TrayIconPicture.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <utility>

namespace tolvane {
namespace {

// The icon's tip while the window waits for its system; it fits the tip's 63 bytes as the
// fixed tip does.
QString waitingTip() {
    return QStringLiteral("Kelvra客户端暂时无法连接系统，正在自动重试");
}

} // namespace

TrayPresence::TrayPresence(QWidget* window, Desktop& desktop, NotifyIconRecord& record,
                           SystemRecovery* recovery, QMenu* menu)
    : QObject(window), m_window(window), m_desktop(desktop), m_record(record), m_recovery(recovery),
      m_menu(menu), m_tray(new TrayIcon(this)) {
    connect(m_tray, &TrayIcon::restoreRequested, this,
            [this] { bringBack(m_tray->takeActivationToken()); });
    connect(m_tray, &TrayIcon::messageClicked, this, [this] {
        openFromNotification(std::exchange(m_trayNotification, nullptr),
                             m_tray->takeActivationToken());
    });
    connect(m_recovery, &SystemRecovery::waitingChanged, this, &TrayPresence::showWaiting);
}

bool TrayPresence::isInTray() const {
    return m_tray->isShown();
}

void TrayPresence::goToTray() {
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMaximized) |
                             Qt::WindowMinimized);
    if (!m_desktop.hasNotificationArea()) {
        // Without a notification area the taskbar is the only way back.
        m_window->showMinimized();
        return;
    }
    m_record = currentRecord();
    // The window's title names its system above the tip, where the panel shows a title.
    m_tray->show(m_record.icon, m_window->windowTitle(), m_record.tip, m_menu);
    m_window->hide();
}

void TrayPresence::bringBack(const ActivationToken& token) {
    m_window->setWindowState(Qt::WindowMaximized);
    m_window->show();
    WindowActivation::bringForward(m_window, token);
    m_tray->remove();
    Q_EMIT broughtBack();
    // The icon's message went with the icon.
    if (m_trayNotification)
        std::exchange(m_trayNotification, nullptr)->close();
}

void TrayPresence::leave() {
    m_tray->remove();
}

NotifyIconRecord TrayPresence::currentRecord() const {
    const bool waiting = m_recovery->isWaiting();
    return {TrayIconPicture(m_window->windowIcon()).draw({waiting}),
            waiting ? waitingTip() : NotifyIconRecord::fixedTip()};
}

void TrayPresence::showWaiting() {
    if (!m_tray->isShown())
        return;
    m_record = currentRecord();
    m_tray->update(m_record.icon, m_record.tip);
}

void TrayPresence::showNotification(PageNotification* notification) {
    const QPointer<PageNotification> page(notification);
    const QString title =
        NotificationLimit::cut(notification->title(), notificationlimits::TitleLength);
    const QString body =
        NotificationLimit::cut(notification->message(), notificationlimits::BodyLength);
    if (m_tray->isShown()) {
        showMessage(title, body, page);
    } else {
        const QPointer<TrayPresence> self(this);
        const auto handle = DesktopNotifier::instance().show(
            title, body,
            [self, page](const ActivationToken& token) {
                if (self)
                    self->openFromNotification(page, token);
            },
            [page] {
                if (page)
                    page->close();
            });
        if (handle != 0)
            connect(notification, &PageNotification::closed, this,
                    [handle] { DesktopNotifier::instance().withdraw(handle); });
    }
    if (m_window->isVisible() && !m_window->isActiveWindow())
        QApplication::alert(m_window);
}

void TrayPresence::openFromNotification(const QPointer<PageNotification>& notification,
                                        const ActivationToken& token) {
    bringBack(token);
    if (notification) {
        notification->click();
        notification->close();
    }
}

void TrayPresence::reportDownload(Download* download) {
    if (!m_tray->isShown())
        return;
    switch (download->state()) {
    case Download::State::Done:
        showMessage(QStringLiteral("下载完成"),
                    QStringLiteral("已下载到 ") + QDir::toNativeSeparators(download->path()),
                    nullptr);
        break;
    case Download::State::Failed:
        showMessage(QStringLiteral("下载失败"),
                    download->fileName() + QStringLiteral("：") + download->failure(), nullptr);
        break;
    case Download::State::Cancelled:
    case Download::State::Running:
        break;
    }
}

void TrayPresence::showMessage(const QString& title, const QString& body,
                               PageNotification* notification) {
    // The icon shows one message at a time: the one it replaces can no longer be clicked.
    if (m_trayNotification)
        m_trayNotification->close();
    m_trayNotification = notification;
    m_tray->showMessage(title, body);
}

} // namespace tolvane
