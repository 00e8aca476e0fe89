#include "platform/desktop/ActivationToken.h"

#include <algorithm>
#include <utility>

namespace tolvane {

ActivationToken ActivationToken::wayland(const QString& value) {
    return isWellFormed(value) ? ActivationToken{Kind::Wayland, value} : ActivationToken();
}

ActivationToken ActivationToken::x11(const QString& value) {
    return isWellFormed(value) ? ActivationToken{Kind::X11, value} : ActivationToken();
}

ActivationToken
ActivationToken::ofEnvironment(const std::function<QString(const char*)>& variable) {
    if (const ActivationToken token = wayland(variable("XDG_ACTIVATION_TOKEN")); !token.isEmpty())
        return token;
    return x11(variable("DESKTOP_STARTUP_ID"));
}

bool ActivationToken::isWellFormed(const QString& value) {
    return !value.isEmpty() && value.size() <= LongestValue &&
           std::all_of(value.cbegin(), value.cend(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

void ComeBackTokens::providedByPanel(const QString& token) {
    m_panel = token;
}

void ComeBackTokens::providedForNotification(quint32 id, const QString& token) {
    m_notifications.insert(id, token);
}

void ComeBackTokens::notificationClosed(quint32 id) {
    m_notifications.remove(id);
}

ActivationToken ComeBackTokens::take(Request request, quint32 id,
                                     const ActivationToken& fromLaterCopy) {
    switch (request) {
    case Request::PanelClick:
        return ActivationToken::wayland(std::exchange(m_panel, {}));
    case Request::NotificationClick:
        return ActivationToken::wayland(m_notifications.take(id));
    case Request::LaterCopy:
        return fromLaterCopy;
    case Request::Other:
        break;
    }
    return {};
}

} // namespace tolvane
