#include "launcher/OpenRequests.h"

#include "platform/desktop/Desktop.h"

namespace tolvane {

OpenRequests::OpenRequests(Desktop& desktop, Serve serve, QObject* parent)
    : QObject(parent), m_desktop(desktop), m_serve(std::move(serve)) {
    m_timer.setInterval(CheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &OpenRequests::check);
}

void OpenRequests::add(const QString& key, const ActivationToken& token) {
    if (m_waiting.isEmpty())
        m_since.start();
    m_waiting.append({key, token});
    m_timer.start();
}

void OpenRequests::check() {
    if (m_desktop.runningCopies() > 1 && m_since.elapsed() < LongestWaitMs)
        return;
    m_timer.stop();
    // Serving may open a nested event loop (a box): take the requests off the list first.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& [key, token] : waiting)
        m_serve(key, token);
}

} // namespace tolvane
