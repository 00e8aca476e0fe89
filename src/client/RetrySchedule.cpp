#include "client/RetrySchedule.h"

#include <QRandomGenerator>

#include <algorithm>
#include <iterator>

namespace tolvane {

RetrySchedule::RetrySchedule(Clock clock, Jitter jitter)
    : m_clock(std::move(clock)),
      m_jitter(jitter ? std::move(jitter)
                      : Jitter([] { return QRandomGenerator::global()->generateDouble(); })) {}

void RetrySchedule::start() {
    m_retries = 0;
    m_step = 0;
    m_due = m_clock() + delay(m_step++);
}

void RetrySchedule::retryNow() {
    m_step = 0;
    m_due = m_clock();
}

void RetrySchedule::failed() {
    ++m_retries;
    m_due = m_clock() + delay(m_step++);
}

std::chrono::milliseconds RetrySchedule::untilDue() const {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(m_due - m_clock()),
                    std::chrono::milliseconds(0));
}

std::chrono::milliseconds RetrySchedule::delay(int step) const {
    const auto last = static_cast<int>(std::size(Steps)) - 1;
    const std::chrono::milliseconds base = Steps[std::clamp(step, 0, last)];
    const double share = std::clamp(m_jitter(), 0.0, 1.0) * JitterShare;
    return base + std::chrono::milliseconds(static_cast<long long>(base.count() * share));
}

} // namespace tolvane
