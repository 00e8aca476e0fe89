#include "browser/NotificationLimit.h"

#include <algorithm>
#include <utility>

namespace tolvane {

using namespace std::chrono_literals;

NotificationLimit::NotificationLimit(Clock clock) : m_clock(std::move(clock)) {}

bool NotificationLimit::admit() {
    const TimePoint now = m_clock();
    while (!m_shown.empty() && now - m_shown.front() >= 1min)
        m_shown.pop_front();
    const auto lastSecond = std::count_if(m_shown.begin(), m_shown.end(),
                                          [&](TimePoint shown) { return now - shown < 1s; });
    if (lastSecond >= notificationlimits::PerSecond ||
        m_shown.size() >= static_cast<std::size_t>(notificationlimits::PerMinute)) {
        ++m_dropped;
        return false;
    }
    m_shown.push_back(now);
    return true;
}

int NotificationLimit::takeDropped() {
    return std::exchange(m_dropped, 0);
}

QString NotificationLimit::cut(const QString& text, qsizetype length) {
    if (text.size() <= length || length <= 0)
        return length <= 0 ? QString() : text;
    qsizetype keep = length - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

} // namespace tolvane
