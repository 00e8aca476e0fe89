#pragma once

#include "core/VersionNumber.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUrl>

namespace tolvane {

// The maker's release note: the newest version of the program, signed with the maker's Ed25519
// key. It is a small JSON envelope
//
//     {"payload": "<base64 of the payload's bytes>", "signature": "<base64, 64 bytes>"}
//
// whose signature is over the exact bytes of the payload. The payload is read only once the
// signature holds:
//
//     {"product": "tolvane", "version": "0.2.0", "date": "2026-12-20",
//      "changes": "修复了……",
//      "linux": {"repository": "https://apt.kelvra.example/"},
//      "windows": {"installer": "https://www.kelvra.example/tolvane-0.2.0.exe",
//                  "sha256": "<64 hex digits>"}}
//
// "linux" and "windows" say where each platform's version comes from; either may be missing
// (not released there), but one that is there is complete.
struct ReleaseManifest {
    VersionNumber version;
    QDate date;
    QString changes;
    QUrl linuxRepository;     // empty when not released for Linux
    QUrl windowsInstaller;    // empty when not released for Windows
    QByteArray windowsSha256; // 32 bytes with the installer
};

struct ManifestReading {
    enum class Verdict {
        Good,
        TooLarge,     // more than ReleaseManifestLimit bytes
        NotEnvelope,  // not the envelope above
        BadSignature, // the signature does not hold for the maker's key (another key, a byte
                      // changed, cut short)
        BadPayload,   // signed, but not a release note of this program
    };
    Verdict verdict = Verdict::NotEnvelope;
    ReleaseManifest manifest; // with Good only
};

// The most bytes a release note may have; a larger answer is refused unread.
inline constexpr qsizetype ReleaseManifestLimit = 64 * 1024;
// The most characters of "changes" that are kept.
inline constexpr qsizetype ReleaseChangesLimit = 4000;

// Reads `bytes` as a release note signed by the key `publicKeyPem` (an Ed25519 public key,
// "-----BEGIN PUBLIC KEY-----"). Nothing of the payload is looked at before its signature holds.
ManifestReading readReleaseManifest(const QByteArray& bytes, const QByteArray& publicKeyPem);

// Whether `signature` is the Ed25519 signature of `message` by `publicKeyPem`. False for a key
// that is not an Ed25519 public key.
bool ed25519Verifies(const QByteArray& message, const QByteArray& signature,
                     const QByteArray& publicKeyPem);

} // namespace tolvane
