#include "browser/SharedCookies.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <memory>

namespace tolvane {
namespace {

// Puts `cookie` into `store` as it was: a cookie of one host only stays one (given with its
// domain it would become one of the whole domain).
void put(QWebEngineCookieStore* store, QNetworkCookie cookie) {
    if (cookie.domain().startsWith(QLatin1Char('.'))) {
        store->setCookie(cookie);
        return;
    }
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(cookie.domain());
    origin.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
    cookie.setDomain(QString());
    store->setCookie(cookie, origin);
}

bool same(const QNetworkCookie& a, const QNetworkCookie& b) {
    return a.hasSameIdentifier(b) && a.value() == b.value() &&
           a.expirationDate() == b.expirationDate() && a.isSecure() == b.isSecure() &&
           a.isHttpOnly() == b.isHttpOnly();
}

} // namespace

SharedCookies::SharedCookies(QWebEngineProfile* shared)
    : QObject(shared), m_store(shared->cookieStore()) {
    connect(m_store, &QWebEngineCookieStore::cookieAdded, this, &SharedCookies::added);
    connect(m_store, &QWebEngineCookieStore::cookieRemoved, this, &SharedCookies::removed);
    m_store->loadAllCookies();
}

void SharedCookies::added(const QNetworkCookie& cookie) {
    removed(cookie);
    m_cookies.append(cookie);
}

void SharedCookies::removed(const QNetworkCookie& cookie) {
    m_cookies.removeIf([&cookie](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}

bool SharedCookies::holds(const QNetworkCookie& cookie) const {
    return std::any_of(m_cookies.cbegin(), m_cookies.cend(),
                       [&cookie](const QNetworkCookie& kept) { return same(kept, cookie); });
}

void SharedCookies::lendTo(QWebEngineProfile* borrower, std::function<void()> ready) {
    QWebEngineCookieStore* store = borrower->cookieStore();
    // Ready once each copy is in the borrower's store, or after a second whatever came.
    auto waiting = std::make_shared<int>(static_cast<int>(m_cookies.size()));
    auto done = std::make_shared<std::function<void()>>(std::move(ready));
    const auto finish = [done] {
        if (*done)
            std::exchange(*done, nullptr)();
    };
    const QPointer<SharedCookies> self(this);
    connect(store, &QWebEngineCookieStore::cookieAdded, borrower,
            [self, waiting, finish](const QNetworkCookie& cookie) {
                if (self && self->holds(cookie)) {
                    if (--*waiting == 0)
                        finish();
                    return;
                }
                // Set by the borrower's pages: the system's login goes on in its windows too.
                if (self)
                    put(self->m_store, cookie);
            });
    connect(store, &QWebEngineCookieStore::cookieRemoved, borrower, [self](const QNetworkCookie& cookie) {
        if (self)
            self->m_store->deleteCookie(cookie);
    });
    for (const QNetworkCookie& cookie : m_cookies)
        put(store, cookie);
    if (m_cookies.isEmpty())
        QTimer::singleShot(0, borrower, finish);
    else
        QTimer::singleShot(1000, borrower, finish);
}

} // namespace tolvane
