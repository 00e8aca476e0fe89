#pragma once

#include <QString>

#include <chrono>
#include <deque>
#include <functional>

namespace tolvane {

// How many notifications a window's pages may show, and how long their texts may be. A page of
// the system's origin is trusted with notifications, but a stored script or an injected page
// must not bury the desktop under them, nor hold the window busy presenting them.
namespace notificationlimits {
// A burst: more than this within one second is more than a person reads.
inline constexpr int PerSecond = 3;
// A steady stream: more than this within one minute is no longer news.
inline constexpr int PerMinute = 30;
// What a pop-up or a balloon next to the icon shows in full; the rest is cut with "…".
inline constexpr qsizetype TitleLength = 100;
inline constexpr qsizetype BodyLength = 300;
// A page's whole message to the program (a notification, a count): nothing anyone reads is longer,
// and a longer one is refused before it is parsed, on the user-interface thread.
inline constexpr qsizetype MessageLength = 64 * 1024;
} // namespace notificationlimits

// Counts one window's notifications against the limits; those over them are dropped.
class NotificationLimit final {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    explicit NotificationLimit(Clock clock = &std::chrono::steady_clock::now);

    // Whether a notification arriving now may be shown; one that may is counted.
    bool admit();
    // The notifications dropped since the last call, and none from then on.
    int takeDropped();

    // `text` cut to at most `length` characters, the last of them "…" when cut, never in the
    // middle of a surrogate pair.
    static QString cut(const QString& text, qsizetype length);

private:
    Clock m_clock;
    std::deque<TimePoint> m_shown; // within the last minute, oldest first
    int m_dropped = 0;
};

} // namespace tolvane
