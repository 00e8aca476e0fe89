#include "core/UnreadBoard.h"

namespace tolvane {

UnreadBoard& UnreadBoard::instance() {
    static UnreadBoard board;
    return board;
}

void UnreadBoard::set(const void* window, const QString& systemKey, const Badge& badge) {
    if (badge.isNone()) {
        remove(window);
        return;
    }
    const auto found = m_windows.constFind(window);
    if (found != m_windows.cend() && found->systemKey == systemKey && found->badge == badge)
        return;
    m_windows.insert(window, {systemKey, badge});
    Q_EMIT changed();
}

void UnreadBoard::remove(const void* window) {
    if (m_windows.remove(window))
        Q_EMIT changed();
}

Badge UnreadBoard::total() const {
    return sum(nullptr);
}

Badge UnreadBoard::forSystem(const QString& systemKey) const {
    return sum(&systemKey);
}

Badge UnreadBoard::sum(const QString* systemKey) const {
    quint64 number = 0;
    bool marked = false;
    for (const Entry& entry : m_windows) {
        if (systemKey && entry.systemKey != *systemKey)
            continue;
        number += entry.badge.number;
        marked = marked || entry.badge.kind == Badge::Kind::Mark;
    }
    if (number > 0)
        return Badge::count(number);
    return marked ? Badge::mark() : Badge::none();
}

} // namespace tolvane
