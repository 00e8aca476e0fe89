#include "browser/PageNotification.h"

#include <QWebEngineNotification>

namespace tolvane {

void PageNotification::end() {
    if (m_ended)
        return;
    m_ended = true;
    Q_EMIT closed();
}

EngineNotification::EngineNotification(std::unique_ptr<QWebEngineNotification> notification)
    : m_notification(std::move(notification)) {
    connect(m_notification.get(), &QWebEngineNotification::closed, this, &EngineNotification::end);
    m_notification->show();
}

EngineNotification::~EngineNotification() = default;

QString EngineNotification::title() const {
    return m_notification->title();
}

QString EngineNotification::message() const {
    return m_notification->message();
}

void EngineNotification::click() {
    m_notification->click();
}

void EngineNotification::close() {
    m_notification->close();
    end();
}

} // namespace tolvane
