#include "net/UpdateCheck.h"

namespace tolvane::UpdateCheck {
namespace {

using Outcome = FetchResult::Outcome;

QString fetchFailure(const FetchResult& fetched) {
    switch (fetched.outcome) {
    case Outcome::Unreachable:
        return QStringLiteral("无法连接更新服务器");
    case Outcome::TimedOut:
        return QStringLiteral("更新服务器没有及时应答");
    case Outcome::Status:
        return QStringLiteral("更新服务器应答状态 %1").arg(fetched.status);
    case Outcome::Certificate:
        return QStringLiteral("更新服务器的证书不受信任");
    case Outcome::Proxy:
        return QStringLiteral("代理服务器出错");
    case Outcome::Broken:
    case Outcome::Page:
        break;
    }
    return QStringLiteral("更新服务器的应答不完整");
}

Result failed(const QString& reason) {
    Result result;
    result.reason = reason;
    return result;
}

} // namespace

QString manifestAddress(const QString& vendorSite) {
    return vendorSite + QStringLiteral("/tolvane/release.json");
}

QString reasonFor(ManifestReading::Verdict verdict) {
    switch (verdict) {
    case ManifestReading::Verdict::TooLarge:
        return QStringLiteral("更新说明过大");
    case ManifestReading::Verdict::BadSignature:
        return QStringLiteral("更新说明的签名无效");
    case ManifestReading::Verdict::BadPayload:
        return QStringLiteral("更新说明的内容不正确");
    case ManifestReading::Verdict::NotEnvelope:
    case ManifestReading::Verdict::Good:
        break;
    }
    return QStringLiteral("更新说明的格式不正确");
}

Result run(const QString& address, const QString& runningVersion, const QByteArray& publicKeyPem,
           const Fetcher& fetch) {
    FetchOptions options;
    options.deadline = Deadline;
    const FetchResult fetched = fetch(address, options);
    if (fetched.outcome != Outcome::Page)
        return failed(fetchFailure(fetched));
    // The fetch hands over text. A release note is ASCII throughout (its payload is base64), so
    // its bytes come back exactly; anything else is no release note.
    if (fetched.text.size() > ReleaseManifestLimit)
        return failed(reasonFor(ManifestReading::Verdict::TooLarge));
    for (QChar c : fetched.text)
        if (c.unicode() > 0x7F)
            return failed(reasonFor(ManifestReading::Verdict::NotEnvelope));
    const ManifestReading reading = readReleaseManifest(fetched.text.toLatin1(), publicKeyPem);
    if (reading.verdict != ManifestReading::Verdict::Good)
        return failed(reasonFor(reading.verdict));
    const std::optional<VersionNumber> running = VersionNumber::parse(runningVersion);
    Result result;
    result.manifest = reading.manifest;
    result.outcome = running && *running < reading.manifest.version ? Result::Outcome::Newer
                                                                    : Result::Outcome::Current;
    return result;
}

} // namespace tolvane::UpdateCheck
