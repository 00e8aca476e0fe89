#include "client/SystemAddress.h"

#include "net/Gethttpstring.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>

namespace tolvane::SystemAddress {

bool isServerAddress(const QString& z) {
    return z.contains(QLatin1Char('.'));
}

QString lookupAddress(const QString& vendorSite, const QString& code) {
    return vendorSite + QStringLiteral("/union/lip.asp?z=") +
           QString::fromLatin1(QUrl::toPercentEncoding(code));
}

std::optional<QString> acceptLookupAnswer(const QString& answer) {
    const QString host = answer.trimmed();
    // The fetch's failure texts would pass for one-label international host names.
    if (host.isEmpty() || host.size() > 253 || host.contains(QStringView(FailureMarker)))
        return std::nullopt;
    QHostAddress ip;
    if (ip.setAddress(host))
        return ip.protocol() == QAbstractSocket::IPv4Protocol ? std::optional<QString>(host)
                                                              : std::nullopt;
    // A host name, possibly an internationalised one: every label of its ASCII form is letters,
    // digits and inner hyphens. An all-digit name that is no IP address is refused too.
    const QByteArray ace = QUrl::toAce(host);
    if (ace.isEmpty())
        return std::nullopt;
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    const QString ascii = QString::fromLatin1(ace);
    if (digitsAndDots.match(ascii).hasMatch())
        return std::nullopt;
    const QStringList labels = ascii.split(QLatin1Char('.'));
    for (const QString& part : labels)
        if (!label.match(part).hasMatch())
            return std::nullopt;
    return host;
}

QString composeHome(const QString& z, const QString& addressSuffix) {
    return QStringLiteral("http://") + z + addressSuffix;
}

Fallback judgeProbe(const FetchResult& probe) {
    using Outcome = FetchResult::Outcome;
    switch (probe.outcome) {
    case Outcome::Page:
        if (probe.text.isEmpty())
            return Fallback::EmptyPage;
        return probe.text.contains(QStringView(FailureMarker)) ? Fallback::Refused : Fallback::None;
    case Outcome::Status:
        return Fallback::BadStatus;
    case Outcome::Unreachable:
        return Fallback::Unreachable;
    case Outcome::TimedOut:
        return Fallback::TimedOut;
    case Outcome::Broken:
        break;
    case Outcome::Certificate:
        return Fallback::Certificate;
    case Outcome::Proxy:
        return Fallback::Proxy;
    }
    return Fallback::Broken;
}

const char* reasonName(Fallback why) {
    switch (why) {
    case Fallback::LookupFailed:
        return "lookup";
    case Fallback::Unreachable:
        return "unreachable";
    case Fallback::TimedOut:
        return "timeout";
    case Fallback::BadStatus:
        return "status";
    case Fallback::EmptyPage:
        return "empty";
    case Fallback::Refused:
        return "refused";
    case Fallback::Broken:
        return "broken";
    case Fallback::Certificate:
        return "certificate";
    case Fallback::Proxy:
        return "proxy";
    case Fallback::None:
        break;
    }
    return "unknown";
}

namespace {

QStringList problemNames(CertificateProblems problems) {
    QStringList names;
    const std::pair<CertificateProblem, const char*> known[] = {
        {CertificateProblem::NotTrusted, "untrusted"},
        {CertificateProblem::Expired, "expired"},
        {CertificateProblem::WrongName, "name"},
        {CertificateProblem::Changed, "changed"},
        {CertificateProblem::Weak, "weak"},
    };
    for (const auto& [problem, name] : known)
        if (problems.testFlag(problem))
            names << QString::fromLatin1(name);
    return names;
}

QString localTime(const QDateTime& time) {
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                          : QString();
}

// The page with the address, the reason and further items, every value percent-encoded.
QUrl fallbackPage(const QString& programFolder, const QString& home, Fallback why,
                  const QList<QPair<const char*, QString>>& items) {
    QUrl page = fallbackFile(programFolder);
    QByteArray query = "u=" + QUrl::toPercentEncoding(home) + "&why=" + reasonName(why);
    for (const auto& [name, value] : items)
        query += QByteArray("&") + name + '=' + QUrl::toPercentEncoding(value);
    page.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return page;
}

} // namespace

QUrl fallbackFile(const QString& programFolder) {
    return QUrl::fromLocalFile(QDir(programFolder).filePath(QStringLiteral("index.htm")));
}

QUrl fallbackUrl(const QString& programFolder, const QString& home, Fallback why,
                 const QString& code) {
    if (why == Fallback::LookupFailed)
        return fallbackPage(programFolder, home, why, {{"code", code}});
    return fallbackPage(programFolder, home, why, {});
}

QUrl fallbackUrl(const QString& programFolder, const QString& home, const FetchResult& failure,
                 const QString& code) {
    const Fallback why = judgeProbe(failure);
    QList<QPair<const char*, QString>> items;
    if (!code.isEmpty())
        items.append({"code", code});
    if (why == Fallback::BadStatus)
        items.append({"status", QString::number(failure.status)});
    if (why == Fallback::Proxy) {
        items.append({"proxy", failure.proxy});
        if (failure.status != 0)
            items.append({"status", QString::number(failure.status)});
    }
    if (why == Fallback::Certificate) {
        const CertificateFacts& facts = failure.certificate.certificate;
        const auto [host, port] = certificatePlace(failure.url);
        const QString place = host.contains(QLatin1Char(':'))
                                  ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                                  : QStringLiteral("%1:%2").arg(host).arg(port);
        items << qMakePair("cert",
                           problemNames(failure.certificate.problems).join(QLatin1Char(',')))
              << qMakePair("fp", facts.fingerprintText()) << qMakePair("subject", facts.subject)
              << qMakePair("issuer", facts.issuer) << qMakePair("from", localTime(facts.notBefore))
              << qMakePair("until", localTime(facts.notAfter))
              << qMakePair("names", facts.names.join(QStringLiteral(", ")))
              << qMakePair("at", place);
        // Redirects led to another host than the one entered: the page says so by the button.
        const QString entered = QUrl(home).host(QUrl::FullyEncoded).toLower();
        if (!entered.isEmpty() && entered != host)
            items << qMakePair("entered", QUrl(home).host());
    }
    return fallbackPage(programFolder, home, why, items);
}

QString reasonText(Fallback why, const FetchResult& failure) {
    switch (why) {
    case Fallback::None:
        return QStringLiteral("系统可用");
    case Fallback::LookupFailed:
        return QStringLiteral("短代码无法解析");
    case Fallback::Unreachable:
        return QStringLiteral("无法连接服务器");
    case Fallback::TimedOut:
        return QStringLiteral("服务器没有及时应答");
    case Fallback::BadStatus:
        return QStringLiteral("服务器应答了状态 %1").arg(failure.status);
    case Fallback::EmptyPage:
        return QStringLiteral("服务器应答了空白页");
    case Fallback::Refused:
        return QStringLiteral("服务器的页面说“不存在”");
    case Fallback::Broken:
        return QStringLiteral("服务器的应答不完整或不是 HTTP");
    case Fallback::Certificate:
        return QStringLiteral("证书不被信任（SHA-256 %1）")
            .arg(QString::fromLatin1(failure.certificate.certificate.sha256.toHex()));
    case Fallback::Proxy:
        return QStringLiteral("代理 %1 失败").arg(failure.proxy);
    }
    return QString();
}

} // namespace tolvane::SystemAddress
