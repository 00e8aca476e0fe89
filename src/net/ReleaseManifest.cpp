#include "net/ReleaseManifest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace tolvane {
namespace {

constexpr int Ed25519SignatureSize = 64;

std::optional<QByteArray> strictBase64(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

// An http(s) address with a host, or nothing.
std::optional<QUrl> webAddress(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    return url;
}

bool readPayload(const QByteArray& payload, ReleaseManifest& manifest) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject note = document.object();
    if (note.value(QLatin1String("product")).toString() != QLatin1String("tolvane"))
        return false;
    const std::optional<VersionNumber> version =
        VersionNumber::parse(note.value(QLatin1String("version")).toString());
    const QDate date = QDate::fromString(note.value(QLatin1String("date")).toString(), Qt::ISODate);
    const QJsonValue changes = note.value(QLatin1String("changes"));
    if (!version || !date.isValid() || !changes.isString())
        return false;
    manifest.version = *version;
    manifest.date = date;
    manifest.changes = changes.toString().left(ReleaseChangesLimit);

    const QJsonValue linuxPart = note.value(QLatin1String("linux"));
    if (!linuxPart.isUndefined()) {
        const std::optional<QUrl> repository =
            webAddress(linuxPart.toObject().value(QLatin1String("repository")));
        if (!repository)
            return false;
        manifest.linuxRepository = *repository;
    }
    const QJsonValue windows = note.value(QLatin1String("windows"));
    if (!windows.isUndefined()) {
        const QJsonObject installer = windows.toObject();
        const std::optional<QUrl> address = webAddress(installer.value(QLatin1String("installer")));
        const QString hex = installer.value(QLatin1String("sha256")).toString();
        const QByteArray sha256 = QByteArray::fromHex(hex.toLatin1());
        if (!address || hex.size() != 64 || sha256.size() != 32 ||
            sha256.toHex() != hex.toLower().toLatin1())
            return false;
        manifest.windowsInstaller = *address;
        manifest.windowsSha256 = sha256;
    }
    return true;
}

} // namespace

bool ed25519Verifies(const QByteArray& message, const QByteArray& signature,
                     const QByteArray& publicKeyPem) {
    if (signature.size() != Ed25519SignatureSize)
        return false;
    const std::unique_ptr<BIO, decltype(&BIO_free)> source(
        BIO_new_mem_buf(publicKeyPem.constData(), static_cast<int>(publicKeyPem.size())),
        &BIO_free);
    if (!source)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(source.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

ManifestReading readReleaseManifest(const QByteArray& bytes, const QByteArray& publicKeyPem) {
    ManifestReading reading;
    if (bytes.size() > ReleaseManifestLimit) {
        reading.verdict = ManifestReading::Verdict::TooLarge;
        return reading;
    }
    QJsonParseError error;
    const QJsonDocument envelope = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !envelope.isObject())
        return reading;
    const std::optional<QByteArray> payload =
        strictBase64(envelope.object().value(QLatin1String("payload")));
    const std::optional<QByteArray> signature =
        strictBase64(envelope.object().value(QLatin1String("signature")));
    if (!payload || !signature)
        return reading;
    if (!ed25519Verifies(*payload, *signature, publicKeyPem)) {
        reading.verdict = ManifestReading::Verdict::BadSignature;
        return reading;
    }
    if (!readPayload(*payload, reading.manifest)) {
        reading.verdict = ManifestReading::Verdict::BadPayload;
        reading.manifest = {};
        return reading;
    }
    reading.verdict = ManifestReading::Verdict::Good;
    return reading;
}

} // namespace tolvane
