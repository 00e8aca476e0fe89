#pragma once

#include "net/PageFetch.h"
#include "net/ReleaseManifest.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

namespace tolvane::UpdateCheck {

using Fetcher = std::function<FetchResult(const QString&, const FetchOptions&)>;

struct Result {
    enum class Outcome {
        Newer,   // the release note names a newer version: `manifest`
        Current, // the running version is the newest, or newer than the note's
        Failed,  // no release note could be used: `reason`
    };
    Outcome outcome = Outcome::Failed;
    ReleaseManifest manifest;
    QString reason; // for the user, after "无法检查更新："
};

// The whole fetch of the release note, redirects included.
inline constexpr std::chrono::seconds Deadline{10};

// Where the release note lies on the maker's site `vendorSite`.
QString manifestAddress(const QString& vendorSite);

// Fetches the release note at `address` with `fetch`, reads it with the maker's key
// `publicKeyPem` and compares its version with `runningVersion`. Blocks the calling thread
// for the fetch: run it off the user-interface thread.
Result run(const QString& address, const QString& runningVersion, const QByteArray& publicKeyPem,
           const Fetcher& fetch);

// The reason for a release note that could not be used, as run() gives it.
QString reasonFor(ManifestReading::Verdict verdict);

} // namespace tolvane::UpdateCheck
