#include "net/ProxyRules.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QRegularExpression>

namespace tolvane {
namespace {

QString bare(QString host) {
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return host.toLower();
}

// The variable in lower case, else in upper case.
QString either(const ProxyRules::Variables& variable, const char* name) {
    const QString lower = variable(name).trimmed();
    return lower.isEmpty() ? variable(QByteArray(name).toUpper().constData()).trimmed() : lower;
}

std::optional<ProxyServer> proxyServer(QString value) {
    if (value.isEmpty())
        return std::nullopt;
    if (!value.contains(QLatin1String("://")))
        value.prepend(QLatin1String("http://"));
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return std::nullopt;
    const int port = url.port(80);
    if (port <= 0 || port > 65535)
        return std::nullopt;
    return ProxyServer{url.host(), static_cast<quint16>(port)};
}

// An entry of no_proxy without its port: "[::1]:80" is "::1", "host:80" is "host".
QString withoutPort(QString entry) {
    if (entry.startsWith(QLatin1Char('['))) {
        const qsizetype end = entry.indexOf(QLatin1Char(']'));
        return end < 0 ? entry : entry.mid(1, end - 1);
    }
    if (entry.count(QLatin1Char(':')) == 1)
        entry.truncate(entry.indexOf(QLatin1Char(':')));
    return entry;
}

} // namespace

QString ProxyServer::text() const {
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
           QLatin1Char(':') + QString::number(port);
}

bool isLocalHost(const QString& host) {
    const QString name = bare(host);
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(name);
    return !address.isNull() &&
           (address.isLoopback() || address.isLinkLocal() ||
            address.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16));
}

ProxyRules ProxyRules::parse(const Variables& variable) {
    ProxyRules rules;
    const std::optional<ProxyServer> all = proxyServer(either(variable, "all_proxy"));
    rules.m_http = proxyServer(either(variable, "http_proxy"));
    rules.m_https = proxyServer(either(variable, "https_proxy"));
    if (!rules.m_http)
        rules.m_http = all;
    if (!rules.m_https)
        rules.m_https = all;

    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList entries = either(variable, "no_proxy").split(separators, Qt::SkipEmptyParts);
    for (QString entry : entries) {
        if (entry == QLatin1String("*")) {
            rules.m_bypassAll = true;
            continue;
        }
        if (const auto subnet = QHostAddress::parseSubnet(entry); !subnet.first.isNull()) {
            rules.m_bypassSubnets.append({subnet.first.toString(), subnet.second});
            continue;
        }
        entry = withoutPort(entry);
        if (const QHostAddress address(entry); !address.isNull()) {
            const int bits = address.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32;
            rules.m_bypassSubnets.append({address.toString(), bits});
            continue;
        }
        while (entry.startsWith(QLatin1Char('*')) || entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (!entry.isEmpty())
            rules.m_bypassNames.append(entry.toLower());
    }
    return rules;
}

bool ProxyRules::bypasses(const QString& host) const {
    if (m_bypassAll || isLocalHost(host))
        return true;
    const QString name = bare(host);
    const QHostAddress address(name);
    if (!address.isNull())
        return std::any_of(m_bypassSubnets.cbegin(), m_bypassSubnets.cend(), [&](const auto& net) {
            return address.isInSubnet(QHostAddress(net.first), net.second);
        });
    return std::any_of(m_bypassNames.cbegin(), m_bypassNames.cend(), [&](const QString& below) {
        return name == below || name.endsWith(QLatin1Char('.') + below);
    });
}

std::optional<ProxyServer> ProxyRules::proxyFor(const QUrl& url) const {
    const std::optional<ProxyServer>& proxy =
        url.scheme() == QLatin1String("https") ? m_https : m_http;
    if (!proxy || bypasses(url.host()))
        return std::nullopt;
    return proxy;
}

QStringList ProxyRules::engineSwitches() const {
    if (!namesProxy())
        return {};
    if (m_bypassAll)
        return {QStringLiteral("--no-proxy-server")};
    QStringList servers;
    if (m_http)
        servers << QStringLiteral("http=") + m_http->text();
    if (m_https)
        servers << QStringLiteral("https=") + m_https->text();
    QStringList switches{QStringLiteral("--proxy-server=") + servers.join(QLatin1Char(';'))};
    // The engine reads "name" as that name alone and "*.name" as the names below it; local
    // addresses it leaves out by itself.
    QStringList bypass;
    for (const QString& name : m_bypassNames)
        bypass << name << QStringLiteral("*.") + name;
    for (const auto& [address, bits] : m_bypassSubnets)
        bypass << address + QLatin1Char('/') + QString::number(bits);
    if (!bypass.isEmpty())
        switches << QStringLiteral("--proxy-bypass-list=") + bypass.join(QLatin1Char(','));
    return switches;
}

QString ProxyRules::summary() const {
    if (!namesProxy())
        return QStringLiteral("the environment names no proxy: the system's proxy settings");
    if (m_bypassAll)
        return QStringLiteral("no_proxy=*: every address direct");
    QStringList parts;
    if (m_http)
        parts << QStringLiteral("http ") + m_http->text();
    if (m_https)
        parts << QStringLiteral("https ") + m_https->text();
    QStringList direct = m_bypassNames;
    for (const auto& [address, bits] : m_bypassSubnets)
        direct << address + QLatin1Char('/') + QString::number(bits);
    direct << QStringLiteral("local addresses");
    parts << QStringLiteral("direct: ") + direct.join(QStringLiteral(", "));
    return QStringLiteral("from the environment: ") + parts.join(QStringLiteral("; "));
}

std::optional<ProxyServer> proxyForRequest(const QUrl& url) {
    if (isLocalHost(url.host()))
        return std::nullopt;
    const ProxyRules environment = ProxyRules::ofEnvironment();
    if (environment.namesProxy())
        return environment.proxyFor(url);
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& proxy : proxies) {
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy)
            return std::nullopt;
        if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.hostName().isEmpty())
            return ProxyServer{proxy.hostName(), proxy.port()};
    }
    return std::nullopt;
}

} // namespace tolvane
