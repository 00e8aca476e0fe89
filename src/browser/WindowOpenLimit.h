#pragma once

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace tolvane {

// How many windows a system's pages may open. The systems open report and detail windows from
// script, as the browser they were built for allowed; a page gone wrong (or an injected one)
// must not cover the desktop with windows, each a whole client window with its own start-up.
namespace windowlimits {
// Windows a page of one window opens without the user having clicked or typed, per minute: a
// report window or two opened by a script is what the systems do.
inline constexpr int WithoutGesturePerMinute = 3;
// Client windows of one system open at once, the launcher's and the pages' together.
inline constexpr int PerSystem = 12;
} // namespace windowlimits

// Judges one window's requests for new windows.
class WindowOpenLimit final {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    struct Request {
        bool userGesture = false;      // the user clicked or typed for it
        bool otherOriginFrame = false; // asked from a frame of another origin than the page
        int systemWindows = 0;         // client windows of the system open now
    };

    explicit WindowOpenLimit(Clock clock = &std::chrono::steady_clock::now);

    // Nothing when the window may open (and it is counted); else the text for the status bar.
    std::optional<QString> refusal(const Request& request);

private:
    Clock m_clock;
    std::deque<TimePoint> m_opened; // without a gesture, within the last minute
};

} // namespace tolvane
