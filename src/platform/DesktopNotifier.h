#pragma once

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
    // Shows `title` and `body` as plain text. `clicked` runs on the user-interface thread when
    // the user clicks the notification, at most once. Returns 0 when the desktop has no
    // notification service; the caller then has nothing to withdraw.
    virtual Handle show(const QString& title, const QString& body,
                        std::function<void()> clicked) = 0;
    // Takes a notification off the desktop (the page closed it); an unknown handle is ignored.
    virtual void withdraw(Handle handle) = 0;

    // The notifier of this desktop, shared by all windows.
    static DesktopNotifier& instance();
};

} // namespace tolvane
