#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace tolvane {

// How one window answers the abnormal ends of its page's renderer: the page comes back by itself,
// unless the previous end was so recent that coming back would only go round in a loop; then
// the user decides.
class CrashTally final {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    enum class Response {
        Reload,     // load the page again
        ShowNotice, // show a notice with a button that loads it again
    };

    static constexpr std::chrono::milliseconds DefaultWindow = std::chrono::minutes(1);

    // A second end less than `window` after the one before is answered with the notice.
    explicit CrashTally(std::chrono::milliseconds window = DefaultWindow,
                        Clock clock = &std::chrono::steady_clock::now);

    // Counts an abnormal end that happened now.
    Response record();

private:
    std::chrono::milliseconds m_window;
    Clock m_clock;
    std::optional<TimePoint> m_last;
};

} // namespace tolvane
