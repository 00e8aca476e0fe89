#include "net/TrustedCertificates.h"

#include "core/LogAreas.h"

#include "platform/text/TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace tolvane {
namespace {

// {"systems": {"ip-W4.txt": [{"host": "10.0.0.5", "port": 443, "sha256": "hex"}, …]}}
// Nothing when the file is there but does not parse; an empty object when there is none.
std::optional<QJsonObject> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? std::nullopt : std::make_optional(QJsonObject());
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonValue systems = document.object().value(QLatin1String("systems"));
    if (!document.isObject() || !systems.isObject())
        return std::nullopt;
    return systems.toObject();
}

QJsonObject readSystems(const QString& path) {
    return readFile(path).value_or(QJsonObject());
}

// Renames a file that does not parse to a free name beside it with the date and time.
FileResult setAsideDamaged(const QString& path) {
    const QString stem = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QStringLiteral("-%1").arg(n);
    QFile file(path);
    if (!file.rename(aside))
        return {false,
                {},
                QStringLiteral("无法读取文件 %1，也无法把它改名保存：%2")
                    .arg(QDir::toNativeSeparators(path), file.errorString())};
    return {true, aside, {}};
}

QList<TrustedCertificate> parse(const QJsonArray& entries) {
    QList<TrustedCertificate> certificates;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const int port = entry.value(QLatin1String("port")).toInt(-1);
        const QByteArray sha256 =
            QByteArray::fromHex(entry.value(QLatin1String("sha256")).toString().toLatin1());
        const QString host = entry.value(QLatin1String("host")).toString();
        if (host.isEmpty() || port <= 0 || port > 65535 || sha256.size() != 32)
            continue;
        certificates.append({host, static_cast<quint16>(port), sha256});
    }
    return certificates;
}

QJsonArray toJson(const QList<TrustedCertificate>& certificates) {
    QJsonArray entries;
    for (const TrustedCertificate& certificate : certificates)
        entries.append(QJsonObject{
            {QStringLiteral("host"), certificate.host},
            {QStringLiteral("port"), certificate.port},
            {QStringLiteral("sha256"), QString::fromLatin1(certificate.sha256.toHex())},
        });
    return entries;
}

QString write(const QString& path, const QJsonObject& systems) {
    return TextFile::replace(
               path, QJsonDocument(QJsonObject{{QStringLiteral("systems"), systems}}).toJson())
        .error;
}

bool samePlace(const TrustedCertificate& certificate, const QString& host, quint16 port) {
    return certificate.port == port && certificate.host.compare(host, Qt::CaseInsensitive) == 0;
}

} // namespace

QPair<QString, quint16> certificatePlace(const QUrl& url) {
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return {url.host(QUrl::FullyEncoded).toLower(), static_cast<quint16>(port)};
}

QList<QByteArray> fingerprintsAt(const QList<TrustedCertificate>& trusted, const QString& host,
                                 quint16 port) {
    QList<QByteArray> fingerprints;
    for (const TrustedCertificate& certificate : trusted)
        if (samePlace(certificate, host, port))
            fingerprints.append(certificate.sha256);
    return fingerprints;
}

TrustedCertificates::TrustedCertificates(const QString& userConfigFolder)
    : m_path(QDir(userConfigFolder).filePath(QStringLiteral("trusted-certificates.json"))) {}

QList<TrustedCertificate> TrustedCertificates::forSystem(const QString& system) const {
    return parse(readSystems(m_path).value(system).toArray());
}

QString TrustedCertificates::trust(const QString& system, const TrustedCertificate& certificate,
                                   QString* setAside) {
    if (setAside)
        setAside->clear();
    std::optional<QJsonObject> read = readFile(m_path);
    if (!read) {
        const FileResult moved = setAsideDamaged(m_path);
        if (!moved.ok)
            return moved.error;
        if (setAside)
            *setAside = moved.text;
        read.emplace();
    }
    QJsonObject systems = *read;
    QList<TrustedCertificate> certificates = parse(systems.value(system).toArray());
    certificates.removeIf([&](const TrustedCertificate& earlier) {
        return samePlace(earlier, certificate.host, certificate.port);
    });
    certificates.append(certificate);
    systems.insert(system, toJson(certificates));
    const QString error = write(m_path, systems);
    if (error.isEmpty())
        qCInfo(log::certificates, "trusted for %s at %s:%u: sha256 %s", qUtf8Printable(system),
               qUtf8Printable(certificate.host), certificate.port,
               certificate.sha256.toHex().constData());
    else
        qCWarning(log::certificates, "trust for %s not saved: %s", qUtf8Printable(system),
                  qUtf8Printable(error));
    if (setAside && !setAside->isEmpty())
        qCWarning(log::certificates, "damaged file set aside as %s", qUtf8Printable(*setAside));
    return error;
}

QString TrustedCertificates::forget(const QString& system) {
    std::optional<QJsonObject> read = readFile(m_path);
    if (!read || !read->contains(system))
        return {};
    QJsonObject systems = *read;
    systems.remove(system);
    qCInfo(log::certificates, "certificates trusted for %s forgotten (a new address)",
           qUtf8Printable(system));
    return write(m_path, systems);
}

} // namespace tolvane
