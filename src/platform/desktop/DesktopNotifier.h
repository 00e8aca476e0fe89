#pragma once

#include "platform/desktop/ActivationToken.h"

#include <QString>

#include <functional>
#include <memory>

namespace tolvane {

// The desktop's own notifications (the pop-ups of the notification service), for a window
// that has no icon in the notification area. Each operating system has its own implementation.
class DesktopNotifier {
public:
    using Handle = quint32;

    virtual ~DesktopNotifier() = default;
    // Shows `title` and `body` as plain text. On the user-interface thread, `clicked` runs when
    // the user clicks the notification, with the token the service handed over for the window
    // that comes forward (none when it gave none), `dismissed` when it goes away unclicked (the
    // user closed it, or it expired); at most one of them, once. Returns 0 when the desktop has no
    // notification service; then neither runs (nor when that shows only later). Never waits
    // for the desktop.
    using Clicked = std::function<void(const ActivationToken& token)>;
    virtual Handle show(const QString& title, const QString& body, Clicked clicked,
                        std::function<void()> dismissed) = 0;
    // Takes a notification off the desktop (the page closed it) without running either
    // function; an unknown handle is ignored.
    virtual void withdraw(Handle handle) = 0;

    // The notifier of this desktop, shared by all windows.
    static DesktopNotifier& instance();
};

} // namespace tolvane
