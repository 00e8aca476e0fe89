#include "browser/CrashTally.h"

#include <utility>

namespace tolvane {

CrashTally::CrashTally(std::chrono::milliseconds window, Clock clock)
    : m_window(window), m_clock(std::move(clock)) {}

CrashTally::Response CrashTally::record() {
    const TimePoint now = m_clock();
    const std::optional<TimePoint> previous = std::exchange(m_last, now);
    return previous && now - *previous < m_window ? Response::ShowNotice : Response::Reload;
}

} // namespace tolvane
