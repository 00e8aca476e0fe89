#include "browser/NotificationOrigins.h"

#include <algorithm>

namespace tolvane {
namespace {

QUrl originOf(const QUrl& address) {
    if (!address.isValid() || address.host().isEmpty())
        return {};
    return address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                            QUrl::RemoveUserInfo);
}

bool contains(const QList<QUrl>& origins, const QUrl& origin) {
    return std::any_of(origins.cbegin(), origins.cend(), [&](const QUrl& one) {
        return NotificationOrigins::sameHostAndPort(one, origin);
    });
}

} // namespace

bool NotificationOrigins::sameHostAndPort(const QUrl& a, const QUrl& b) {
    return !a.host().isEmpty() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool NotificationOrigins::allow(const QUrl& address) {
    const QUrl origin = originOf(address);
    if (origin.isEmpty() || contains(m_allowed, origin))
        return false;
    m_allowed.append(origin);
    return true;
}

bool NotificationOrigins::setSystemEntry(const QUrl& entry) {
    m_entry = originOf(entry);
    m_destination = QUrl();
    m_following = false;
    return true;
}

bool NotificationOrigins::navigated(const QUrl& url, Navigation kind) {
    if (m_entry.isEmpty())
        return false;
    if (kind == Navigation::Redirect)
        return m_following && lead(url);
    m_following = kind == Navigation::Program && sameHostAndPort(url, m_entry);
    return false;
}

bool NotificationOrigins::loadEnded(const QUrl& url, bool succeeded) {
    if (!m_following || url.host().isEmpty())
        return false;
    m_following = false;
    return succeeded && lead(url);
}

bool NotificationOrigins::lead(const QUrl& url) {
    const QUrl origin = sameHostAndPort(url, m_entry) ? QUrl() : originOf(url);
    if (origin == m_destination)
        return false;
    m_destination = origin;
    return true;
}

bool NotificationOrigins::entryAllowed() const {
    return !m_entry.isEmpty() && contains(m_allowed, m_entry);
}

bool NotificationOrigins::allows(const QUrl& origin) const {
    return contains(allowed(), origin);
}

bool NotificationOrigins::serves(const QUrl& origin) const {
    return contains(served(), origin);
}

QList<QUrl> NotificationOrigins::allowed() const {
    QList<QUrl> origins = m_allowed;
    if (!m_destination.isEmpty() && entryAllowed() && !contains(origins, m_destination))
        origins.append(m_destination);
    return origins;
}

QList<QUrl> NotificationOrigins::served() const {
    QList<QUrl> origins = allowed();
    for (const QUrl& system : {m_entry, m_destination})
        if (!system.isEmpty() && !contains(origins, system))
            origins.append(system);
    return origins;
}

} // namespace tolvane
