#pragma once

#include "core/UnreadCount.h"
#include "platform/desktop/ActivationToken.h"
#include "platform/tray/TrayGesture.h"

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QTimer;

namespace tolvane {

class TrayIconBackend;

// One icon in the notification area, on whatever kind of notification area the desktop has when
// it is shown (TrayKind). Every icon that is shown (or leaving) is known to removeAll(), which the
// process end calls so that no icon outlives the program.
class TrayIcon final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(TrayIcon)

public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon; a second call while it is shown changes nothing. `caption` names the
    // window's system where the desktop shows a title above the tip (a StatusNotifier panel).
    void show(const QIcon& icon, const QString& caption, const QString& tip, QMenu* contextMenu);
    // A new picture and tip for the icon that is shown (its count is drawn over the picture
    // still); nothing without an icon.
    void update(const QIcon& icon, const QString& tip);
    // The icon goes: at once, or, when its own click brought the window back on a panel that
    // acts on the first click of a double click, once the double click is over (it stays where
    // it is meanwhile, doing nothing, so that the second click does not reach another icon).
    void remove();
    // What the notification area shows now; null without an icon.
    QIcon icon() const;
    QString tip() const;
    bool isShown() const { return m_state == IconState::Shown; }
    // Removed, but still on the panel until a double click would be over.
    bool isLeaving() const { return m_state == IconState::Leaving; }
    // The kind of notification area the icon is on; None without an icon.
    TrayKind kind() const { return isShown() ? m_kind : TrayKind::None; }
    // The token the panel handed over with its last click or with the click on the message
    // next to the icon (for Wayland's activation of the window), taken once; none when it gave
    // none.
    ActivationToken takeActivationToken();
    // A message next to the icon, title and body as plain text; nothing without an icon.
    void showMessage(const QString& title, const QString& body);

    // The window's unread count, drawn over the icon (see BadgePainter), and the tip that tells
    // it (empty: the tip the icon was shown with). Kept while the icon is away, too.
    void setBadge(const Badge& badge, const QString& tip);
    // Draws the eye for about three seconds (the icon with and without its count, in turns),
    // then shows the icon with its count again; nothing without an icon.
    void blink();
    bool isBlinking() const;

    static void removeAll();

Q_SIGNALS:
    // The user asked for the window back with the gesture of this kind of notification area (a
    // double click, or a click on a StatusNotifier panel).
    void restoreRequested();
    void messageClicked();
    // A message went next to the icon (plain text, as given to showMessage).
    void messageShown(const QString& title, const QString& body);

private:
    QIcon badgedIcon() const;
    void showIcon(const QIcon& icon);
    void showTip();
    void gestured(TrayGesture gesture);
    void goNow();
    QString shownTip() const;
    void stopBlinking();

    TrayIconBackend* m_backend = nullptr;
    TrayKind m_kind = TrayKind::None;
    IconState m_state = IconState::Gone;
    bool m_leaveSlowly = false; // while a click that leaves the icon slowly restores the window
    QTimer* m_leaving = nullptr;
    QIcon m_shownIcon;
    QString m_shownTip;
    ComeBackTokens m_tokens;
    QIcon m_picture;
    QString m_tip;
    QString m_firstTip; // the tip the icon was shown with
    Badge m_badge;
    QString m_badgeTip;
    QTimer* m_blink = nullptr;
    int m_blinkTurns = 0; // left in this blink
};

} // namespace tolvane
