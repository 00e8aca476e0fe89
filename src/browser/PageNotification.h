#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QWebEngineNotification;

namespace tolvane {

// A notification that a page shows, whichever way it came: from the engine (a secure page) or
// through the notification bridge (a page over plain http). Its window presents it; the page
// hears of a click and of its end.
class PageNotification : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(PageNotification)

public:
    ~PageNotification() override = default;

    virtual QString title() const = 0;
    virtual QString message() const = 0;
    // The user clicked it: the page's click event fires.
    virtual void click() = 0;
    // The user or the window took it away: the page's close event fires, then closed().
    virtual void close() = 0;

Q_SIGNALS:
    // It is over (the page closed it, or close() was called); emitted once.
    void closed();

protected:
    PageNotification() = default;
    // Emits closed() the first time only.
    void end();

private:
    bool m_ended = false;
};

// A notification from the engine's own Notification API.
class EngineNotification final : public PageNotification {
public:
    // Tells the page that it is shown.
    explicit EngineNotification(std::unique_ptr<QWebEngineNotification> notification);
    ~EngineNotification() override;

    QString title() const override;
    QString message() const override;
    void click() override;
    void close() override;

private:
    std::unique_ptr<QWebEngineNotification> m_notification;
};

} // namespace tolvane
