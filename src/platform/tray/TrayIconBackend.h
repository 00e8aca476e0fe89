#pragma once

#include "platform/tray/TrayGesture.h"
#include "platform/tray/TrayKind.h"

#include <QObject>

class QIcon;
class QMenu;
class QString;

namespace tolvane {

// One shown icon on one kind of notification area: what TrayIcon hands to the desktop. The icon
// is on the desktop from show() until hide().
class TrayIconBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // `caption` names the icon's window, for a desktop that shows a title above the tip.
    virtual void show(const QIcon& icon, const QString& caption, const QString& tip,
                      QMenu* contextMenu) = 0;
    virtual void hide() = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& tip) = 0;
    // The icon asks for the user's eye (a new message), where the desktop shows that.
    virtual void setNeedsAttention(bool attention) = 0;
    // A message next to the icon, title and body as plain text.
    virtual void showMessage(const QString& title, const QString& body) = 0;

    // The backend for icons on `kind`.
    static TrayIconBackend* create(TrayKind kind, QObject* parent);

Q_SIGNALS:
    void gestured(tolvane::TrayGesture gesture);
    void messageClicked();
    // The panel handed over a token for the window it will bring forward (Wayland's
    // xdg-activation), just before a click on the icon or on the message next to it.
    void activationTokenProvided(const QString& token);
};

} // namespace tolvane
