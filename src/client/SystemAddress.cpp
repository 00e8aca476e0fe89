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

Fallback judgeProbe(const QString& fetchResult) {
    if (fetchResult == QStringView(SiteMissingText))
        return Fallback::Unreachable;
    if (fetchResult == QStringView(PageMissingText))
        return Fallback::BadStatus;
    if (fetchResult.isEmpty())
        return Fallback::EmptyPage;
    if (fetchResult.contains(QStringView(FailureMarker)))
        return Fallback::Refused;
    return Fallback::None;
}

namespace {

const char* reasonName(Fallback why) {
    switch (why) {
    case Fallback::LookupFailed:
        return "lookup";
    case Fallback::Unreachable:
        return "unreachable";
    case Fallback::BadStatus:
        return "status";
    case Fallback::EmptyPage:
        return "empty";
    case Fallback::Refused:
        return "refused";
    case Fallback::None:
        break;
    }
    return "unknown";
}

} // namespace

QUrl fallbackUrl(const QString& programFolder, const QString& home, Fallback why,
                 const QString& code) {
    QUrl page = QUrl::fromLocalFile(QDir(programFolder).filePath(QStringLiteral("index.htm")));
    QByteArray query = "u=" + QUrl::toPercentEncoding(home) + "&why=" + reasonName(why);
    if (why == Fallback::LookupFailed)
        query += "&code=" + QUrl::toPercentEncoding(code);
    page.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return page;
}

} // namespace tolvane::SystemAddress
