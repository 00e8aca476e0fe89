#include "client/SystemCheck.h"

#include "core/LogAreas.h"
#include "platform/text/TextFile.h"

#include <QElapsedTimer>

namespace tolvane::SystemCheck {

namespace {

Result check(const Input& input, const Fetcher& fetch) {
    Result result;
    result.pathZ = AddressFile::readPath(input.folders, input.addressFile);
    result.z = input.z;
    if (TextFile::isRegularFile(result.pathZ)) {
        const FileResult line = TextFile::readFirstLine(result.pathZ);
        if (line.ok)
            result.z = line.text;
    }
    FetchOptions options;
    options.trusted = input.trusted;
    if (!SystemAddress::isServerAddress(result.z)) {
        result.code = result.z;
        const FetchResult lookup =
            fetch(SystemAddress::lookupAddress(input.vendorSite, result.code), options);
        const auto address = lookup.outcome == FetchResult::Outcome::Page
                                 ? SystemAddress::acceptLookupAnswer(lookup.text)
                                 : std::nullopt;
        if (!address) {
            // As at the start-up: z stays, and nothing is probed.
            result.home = SystemAddress::composeHome(result.z, input.addressSuffix);
            result.failure = lookup;
            result.why = lookup.outcome == FetchResult::Outcome::Proxy
                             ? SystemAddress::Fallback::Proxy
                             : SystemAddress::Fallback::LookupFailed;
            return result;
        }
        result.z = *address;
    }
    result.home = SystemAddress::composeHome(result.z, input.addressSuffix);
    result.failure = fetch(result.home, options);
    result.why = SystemAddress::judgeProbe(result.failure);
    return result;
}

} // namespace

Result run(const Input& input, const Fetcher& fetch) {
    const QDateTime at = QDateTime::currentDateTime();
    QElapsedTimer took;
    took.start();
    Result result = check(input, fetch);
    result.system = input.system;
    result.at = at;
    result.ms = took.elapsed();
    return result;
}

QString logText(const Result& result) {
    QString text =
        QStringLiteral("%1: file %2, ")
            .arg(result.system, result.pathZ.isEmpty() ? QStringLiteral("(none)") : result.pathZ);
    if (!result.code.isEmpty())
        text += QStringLiteral("short code %1 -> ").arg(log::safeAddress(result.code));
    text += QStringLiteral("%1 (%2): %3")
                .arg(log::safeAddress(result.z), log::safeAddress(result.home),
                     result.why == SystemAddress::Fallback::None
                         ? QStringLiteral("found")
                         : QStringLiteral("failed (%1)")
                               .arg(QLatin1String(SystemAddress::reasonName(result.why))));
    if (result.why != SystemAddress::Fallback::None) {
        if (result.failure.status != 0)
            text += QStringLiteral(", status %1").arg(result.failure.status);
        if (!result.failure.proxy.isEmpty())
            text += QStringLiteral(", proxy %1").arg(result.failure.proxy);
        if (result.why == SystemAddress::Fallback::Certificate)
            text += QStringLiteral(", certificate sha256 %1")
                        .arg(QString::fromLatin1(
                            result.failure.certificate.certificate.sha256.toHex()));
    }
    return text + QStringLiteral(", %1 ms").arg(result.ms);
}

QUrl fallbackUrl(const QString& programFolder, const Result& result) {
    if (result.why == SystemAddress::Fallback::LookupFailed)
        return SystemAddress::fallbackUrl(programFolder, result.home, result.why, result.code);
    return SystemAddress::fallbackUrl(programFolder, result.home, result.failure, result.code);
}

} // namespace tolvane::SystemCheck
