#include "core/UnreadCount.h"

#include <cmath>

namespace tolvane {

Badge Badge::count(quint64 number) {
    if (number == 0)
        return none();
    return {Kind::Number, static_cast<quint32>(qMin<quint64>(number, MaxCount))};
}

QString Badge::label() const {
    if (kind != Kind::Number)
        return QString();
    return number > 99 ? QStringLiteral("99+") : QString::number(number);
}

bool Badge::grew(const Badge& before, const Badge& after) {
    switch (after.kind) {
    case Kind::None:
        return false;
    case Kind::Mark:
        return before.kind == Kind::None;
    case Kind::Number:
        return before.kind != Kind::Number || after.number > before.number;
    }
    return false;
}

bool UnreadCount::pageSet(const Badge& badge) {
    const Badge before = this->badge();
    if (badge.isNone())
        m_page.reset();
    else
        m_page = badge;
    return change(before);
}

bool UnreadCount::notificationShown() {
    if (m_active)
        return false;
    const Badge before = badge();
    if (m_notifications < Badge::MaxCount)
        ++m_notifications;
    return change(before);
}

bool UnreadCount::setActive(bool active) {
    const Badge before = badge();
    m_active = active;
    if (active)
        m_notifications = 0;
    return change(before);
}

bool UnreadCount::pageGone() {
    const Badge before = badge();
    m_page.reset();
    return change(before);
}

bool UnreadCount::reset() {
    const Badge before = badge();
    m_page.reset();
    m_notifications = 0;
    return change(before);
}

Badge UnreadCount::badge() const {
    return m_page ? *m_page : Badge::count(m_notifications);
}

bool UnreadCount::change(Badge before) {
    return badge() != before;
}

std::optional<quint32> UnreadCount::acceptCount(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    if (whole < 0 || whole > Badge::MaxCount)
        return std::nullopt;
    return static_cast<quint32>(whole);
}

} // namespace tolvane
