#pragma once

#include <QDateTime>

#include <chrono>

namespace tolvane::CheckSchedule {

// The check for a new version in the background runs at most once a day.
inline constexpr std::chrono::hours Interval{24};

// Whether the background check is due at `now` when the last one ran at `last` (invalid: never).
// A last check in the future (the clock was set back since) does not hold the check off.
bool due(const QDateTime& last, const QDateTime& now);

} // namespace tolvane::CheckSchedule
