#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>

#include <functional>

class QWebEngineCookieStore;
class QWebEngineProfile;

namespace tolvane {

// The cookies of the profile all client windows share, kept in step as they change, so that a
// page in a profile of its own (a dialog's, see DialogRequest) has the system's login too.
class SharedCookies final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(SharedCookies)

public:
    // Watches `shared`'s cookies from now on; lives as long as the profile.
    explicit SharedCookies(QWebEngineProfile* shared);

    // Copies every cookie into `borrower` and sends the cookies its pages set or remove back to
    // the shared profile. `ready` runs once the copies are in (or after a second at the most).
    void lendTo(QWebEngineProfile* borrower, std::function<void()> ready);

    const QList<QNetworkCookie>& cookies() const { return m_cookies; }

private:
    void added(const QNetworkCookie& cookie);
    void removed(const QNetworkCookie& cookie);
    bool holds(const QNetworkCookie& cookie) const;

    QWebEngineCookieStore* m_store;
    QList<QNetworkCookie> m_cookies;
};

} // namespace tolvane
