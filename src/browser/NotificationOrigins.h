#pragma once

#include <QList>
#include <QUrl>

namespace tolvane {

// The origins whose pages may show notifications in one browser: those allowed, and, once the
// system's address is allowed, wherever the program's load of that address led (its redirects
// followed). Origins are compared by host and port.
class NotificationOrigins final {
public:
    // Each returns true when what allowed() or served() give has changed.
    bool allow(const QUrl& address);
    // The browser is about to load the system's address.
    bool setSystemEntry(const QUrl& entry);
    // A navigation of the main frame: the program's own load of the system's address starts
    // following it, a redirect meanwhile moves where it leads, any other navigation stops it.
    enum class Navigation { Program, Redirect, Other };
    bool navigated(const QUrl& url, Navigation kind);
    // The main frame's load ended at `url` (a blank page that was loading before does not count).
    bool loadEnded(const QUrl& url, bool succeeded);

    bool allows(const QUrl& origin) const;
    bool serves(const QUrl& origin) const;
    QList<QUrl> allowed() const;
    // The origins whose pages get the notification bridge: the allowed ones, and the system's
    // before the probe has allowed them (their pages ask while they are withheld).
    QList<QUrl> served() const;

    static bool sameHostAndPort(const QUrl& a, const QUrl& b);

private:
    bool lead(const QUrl& url);
    bool entryAllowed() const;

    QList<QUrl> m_allowed;
    QUrl m_entry;       // the origin of the system's address
    QUrl m_destination; // where the program's last load of it led, when elsewhere
    bool m_following = false;
};

} // namespace tolvane
