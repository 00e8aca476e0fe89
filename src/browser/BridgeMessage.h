#pragma once

#include "core/UnreadCount.h"

#include <QString>

#include <optional>

namespace tolvane {

// One message a page sends the program through the notification bridge (see
// NotificationBridge): a JSON object, as the page's script writes it, that the bridge's script in
// the program's isolated world passes on as it came. Anything on the page can send one, so each
// is read here before the bridge acts on it:
//   {"call": "permission", "request": R}                  Notification.requestPermission()
//   {"call": "show", "id": I, "title": T, "body": B}       new Notification(T, {body: B})
//   {"call": "close", "id": I}                             its close()
//   {"call": "badge", "request": R, "kind": K, "number": N}
//       setAppBadge() ("mark"), setAppBadge(N) ("count"), clearAppBadge() ("clear")
// with R, I, T, B and K texts and N a number.
struct BridgeMessage {
    enum class Call { Permission, Show, Close, Badge };

    Call call = Call::Permission;
    QString request; // permission, badge: the page's name for the request, said in the answer
    QString id;      // show, close: the page's name for its notification
    QString title;   // show
    QString body;    // show
    // badge: what the page set; nothing when the standard refuses it (a count that is not a
    // finite number, or out of 0 ... Badge::MaxCount once truncated), or the kind is unknown.
    std::optional<Badge> badge;

    // The message `text` holds; nothing when it is not one of the messages above (not JSON, not
    // an object, an unknown call, or a field missing or of another type), or is longer than
    // notificationlimits::MessageLength.
    static std::optional<BridgeMessage> decode(const QString& text);

    bool operator==(const BridgeMessage&) const = default;
};

} // namespace tolvane
