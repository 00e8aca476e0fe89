#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tolvane {

// An HTTP proxy: plain http goes to it in absolute form, https through a CONNECT tunnel.
struct ProxyServer {
    QString host;
    quint16 port = 0;

    QString text() const; // "host:port", an IPv6 address in brackets
    bool operator==(const ProxyServer&) const = default;
};

// The proxies a user names in the environment (http_proxy, https_proxy, all_proxy and no_proxy,
// in lower case, else in upper case), read the way a browser reads them:
// - http_proxy serves http:// addresses, https_proxy https:// ones, all_proxy both where the
//   other is not set; a value is "host:port" or "http://[user@]host[:port][/]" (port 80 when
//   none). Proxies of another kind (socks, https) are not used.
// - no_proxy lists what goes direct, separated by commas or spaces: "*" for everything, a host
//   name for itself and the names below it (a leading "." or "*." changes nothing), an IP
//   address, or a range of them ("10.0.0.0/8"). A port after an entry is ignored.
// - Local addresses always go direct: localhost and names below it, 127.0.0.0/8, ::1, and the
//   link-local ranges 169.254.0.0/16 and fe80::/10.
class ProxyRules final {
public:
    using Variables = std::function<QString(const char* name)>;
    static ProxyRules parse(const Variables& variable);
    // The rules of this process's environment, on a system where the browser engine follows
    // the environment (Linux); none where it follows the system's own settings (Windows).
    static ProxyRules ofEnvironment();

    // Whether the rules name a proxy at all (no_proxy alone names none).
    bool namesProxy() const { return m_http || m_https; }
    // The proxy for `url`, or nothing for a direct connection.
    std::optional<ProxyServer> proxyFor(const QUrl& url) const;
    // The browser engine's switches that make it follow exactly these rules; none when the
    // rules name no proxy.
    QStringList engineSwitches() const;
    // The proxies in force, for the log and the diagnostics report ("http 10.0.0.1:3128,
    // https 10.0.0.1:3128, direct: *.corp.example"); never a user name or password.
    QString summary() const;

private:
    bool bypasses(const QString& host) const;

    std::optional<ProxyServer> m_http;
    std::optional<ProxyServer> m_https;
    bool m_bypassAll = false;
    QStringList m_bypassNames;                  // lower case
    QList<QPair<QString, int>> m_bypassSubnets; // an address and a prefix length
};

// Whether `host` is a local address that never goes through a proxy (see ProxyRules).
bool isLocalHost(const QString& host);

// The proxy for one request: the environment's rules where they name a proxy, else what the
// system's settings say (the desktop's, or Windows'), local addresses always direct.
std::optional<ProxyServer> proxyForRequest(const QUrl& url);

} // namespace tolvane
