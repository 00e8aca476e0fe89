#pragma once

#include <chrono>
#include <functional>

namespace tolvane {

// When a window that waits for its system tries again: about 2, 5, 10, 20 and then every 30
// seconds, never giving up. A signal that the system may be back (the network came back, the
// computer woke up, the user asked) makes a retry due at once and starts the back-off again.
// Each delay is stretched by a random share of up to a tenth, so that windows that began to wait
// together do not all ask at the same moment; no retry ever comes sooner than its step.
class RetrySchedule final {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;
    // A number in [0, 1).
    using Jitter = std::function<double()>;

    static constexpr std::chrono::milliseconds Steps[] = {
        std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(10),
        std::chrono::seconds(20), std::chrono::seconds(30)};
    static constexpr double JitterShare = 0.1;

    explicit RetrySchedule(Clock clock = &std::chrono::steady_clock::now, Jitter jitter = {});

    // Begins afresh: the first retry is due after the first step, and none has been made.
    void start();
    // A signal: a retry is due now; the back-off after it starts from the first step again.
    void retryNow();
    // A retry was made and failed: the next one is due after the next step.
    void failed();

    // Retries made since start().
    int retries() const { return m_retries; }
    TimePoint due() const { return m_due; }
    // How long until the next retry is due; zero when it is due already.
    std::chrono::milliseconds untilDue() const;

private:
    std::chrono::milliseconds delay(int step) const;

    Clock m_clock;
    Jitter m_jitter;
    TimePoint m_due{};
    int m_step = 0; // the steps taken since the back-off started
    int m_retries = 0;
};

} // namespace tolvane
