#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace tolvane {

// What the desktop hands over so that a window may take the focus: on Wayland an xdg-activation
// token (from the panel, the desktop's launcher in XDG_ACTIVATION_TOKEN, or the notification
// service), on X11 a startup id (DESKTOP_STARTUP_ID). A window given none may only ask for the
// user's attention.
struct ActivationToken {
    enum class Kind { None, Wayland, X11 };
    Kind kind = Kind::None;
    QString value;

    bool isEmpty() const { return kind == Kind::None; }
    bool operator==(const ActivationToken&) const = default;

    // No token of a desktop we know is longer; a longer one is not passed on.
    static constexpr qsizetype LongestValue = 255;

    static ActivationToken wayland(const QString& value);
    static ActivationToken x11(const QString& value);
    // The token a desktop started this process with, read through `variable` (the process's
    // environment): XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID; none when neither is set or
    // the value is not one a desktop hands out. Read before the display is opened, which takes
    // them out of the environment.
    static ActivationToken ofEnvironment(const std::function<QString(const char*)>& variable);
    // Whether `value` can be a token: printable ASCII without spaces, not empty, not too long.
    static bool isWellFormed(const QString& value);
};

// Which token goes with which request to bring a window back. The panel hands its token over
// just before the click it goes with, the notification service just before the click on the
// notification it names; either is taken once, by that click. A later copy of the program hands
// over its own with its request (see CopyRequests).
class ComeBackTokens final {
public:
    enum class Request { PanelClick, NotificationClick, LaterCopy, Other };

    // The panel's token (ProvideXdgActivationToken); the last one counts.
    void providedByPanel(const QString& token);
    // The notification service's token for its notification `id` (ActivationToken).
    void providedForNotification(quint32 id, const QString& token);
    // The notification `id` went without a click: its token goes with it.
    void notificationClosed(quint32 id);

    // The token for `request`: the panel's for a click on the icon, that notification's for a
    // click on notification `id`, `fromLaterCopy` for a later copy's request, none otherwise.
    // A token given out is not given again.
    ActivationToken take(Request request, quint32 id = 0,
                         const ActivationToken& fromLaterCopy = {});

private:
    QString m_panel;
    QHash<quint32, QString> m_notifications;
};

} // namespace tolvane
