#include "core/CheckSchedule.h"

namespace tolvane::CheckSchedule {

bool due(const QDateTime& last, const QDateTime& now) {
    if (!last.isValid() || last > now)
        return true;
    return last.secsTo(now) >= std::chrono::seconds(Interval).count();
}

} // namespace tolvane::CheckSchedule
