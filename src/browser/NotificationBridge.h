#pragma once

#include "core/UnreadCount.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWebEnginePage;

namespace tolvane {

class PageNotification;
class BridgeNotification;

// What the pages of a window's own system get from the program: the Badging API (the engine's
// own reaches nobody), and notifications where the engine refuses them because the page is not a
// secure context (plain http at an office address). Such a page gets the standard APIs from a
// script in its own world; that script talks through events on the top document to a second
// script in the program's isolated world of the top frame, the only script that reaches this
// object over the page's web channel. Pages of other origins get neither script, and every call
// is checked here again against the page that is shown.
class NotificationBridge final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(NotificationBridge)

public:
    // True when the page shown now may show notifications; asked at every call of the page.
    using Gate = std::function<bool()>;
    // Takes a notification the page shows; the bridge keeps no ownership.
    using Present = std::function<void(PageNotification*)>;

    // Takes the count a page set (Badge::none() when it cleared it).
    using SetBadge = std::function<void(const Badge&)>;

    NotificationBridge(QWebEnginePage* page, Gate mayNotify, Present present, SetBadge setBadge);
    ~NotificationBridge() override;

    // The pages of `origins` (host and port, as the page sees them over http) get the scripts
    // from their next document on; those of `granted` start with the permission granted.
    void serve(const QList<QUrl>& origins, const QList<QUrl>& granted);

    // What the scripts ask; only they can call it. `text` is what the page sent, as it came (see
    // BridgeMessage); of a page in a `secure` context, which has the engine's notifications, only
    // its count is taken. Returns the answer for the page, empty when there is none (a close, or
    // a message that is not one).
    Q_INVOKABLE QJsonObject receive(const QString& text, bool secure);

Q_SIGNALS:
    // To the page: the user clicked its notification `id`, or it ended.
    void clicked(const QString& id);
    void closed(const QString& id);

private:
    friend class BridgeNotification;

    bool show(const QString& id, const QString& title, const QString& body);
    void close(const QString& id);
    bool setBadge(const std::optional<Badge>& badge);

    QWebEnginePage* m_page;
    Gate m_mayNotify;
    Present m_present;
    SetBadge m_setBadge;
    QHash<QString, QPointer<BridgeNotification>> m_shown;
};

} // namespace tolvane
