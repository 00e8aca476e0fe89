// The maker's release note, as the check for a new version reads it: the input as the whole
// note (whose signature never holds), and the input as a payload that a key of the run's own
// signed, so that the reading of a signed payload is reached as well.
#include "FuzzFiles.h"

#include "net/ReleaseManifest.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct FuzzKey {
    EVP_PKEY* pair = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    QByteArray publicPem;

    FuzzKey() {
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(out, pair);
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        publicPem = QByteArray(data, static_cast<qsizetype>(size));
        BIO_free(out);
    }

    QByteArray envelope(const QByteArray& payload) const {
        QByteArray signature(64, '\0');
        size_t size = 64;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, pair);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(payload.constData()),
                       static_cast<size_t>(payload.size()));
        EVP_MD_CTX_free(context);
        return "{\"payload\":\"" + payload.toBase64() + "\",\"signature\":\"" +
               signature.toBase64() + "\"}";
    }
};

void check(const tolvane::ManifestReading& reading) {
    using Verdict = tolvane::ManifestReading::Verdict;
    if (reading.verdict != Verdict::Good)
        return;
    const tolvane::ReleaseManifest& note = reading.manifest;
    // A note that was read names a version that reads back as itself, a date, and a complete
    // Windows part or none.
    const auto version = tolvane::VersionNumber::parse(note.version.text());
    if (!version || !(*version == note.version) || !note.date.isValid() ||
        note.changes.size() > tolvane::ReleaseChangesLimit ||
        note.windowsInstaller.isEmpty() != note.windowsSha256.isEmpty() ||
        (!note.windowsSha256.isEmpty() && note.windowsSha256.size() != 32))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzKey key;
    const QByteArray input = tolvane::fuzz::bytes(data, size);
    const tolvane::ManifestReading asNote = tolvane::readReleaseManifest(input, key.publicPem);
    // Unsigned input is never good.
    if (asNote.verdict == tolvane::ManifestReading::Verdict::Good)
        __builtin_trap();
    if (input.size() <= 16 * 1024)
        check(tolvane::readReleaseManifest(key.envelope(input), key.publicPem));
    tolvane::VersionNumber::parse(QString::fromUtf8(input));
    return 0;
}
