#pragma once

#include "client/AddressFile.h"
#include "client/SystemAddress.h"
#include "net/PageFetch.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>

namespace tolvane {

// The start-up's check of a system, again, in one call: the address file is read again (the
// user may have mended it), a short code is looked up again, and the system's address is
// probed. Blocks the calling thread for the fetches: run it off the user-interface thread.
namespace SystemCheck {

using Fetcher = std::function<FetchResult(const QString&, const FetchOptions&)>;

struct Input {
    QString system; // the system's key, for the log
    AddressFile::Folders folders;
    QString addressFile;   // the system's address file name
    QString addressSuffix; // the catalogue's suffix after the address
    QString vendorSite;    // where short codes are looked up
    QString z;             // the window's address now, kept when the file cannot be read
    QList<TrustedCertificate> trusted;
};

struct Result {
    QString system;
    QString pathZ;
    QString z;    // the address the file holds, or the one the lookup returned
    QString home; // the system's address, from z
    SystemAddress::Fallback why = SystemAddress::Fallback::None; // None: the system is there
    FetchResult failure; // what failed: the lookup or the probe (when `why` is not None)
    QString code;        // the short code that was looked up, if one was
    QDateTime at;        // when the check started
    qint64 ms = 0;       // how long it took
};

Result run(const Input& input, const Fetcher& fetch);

// One line for the log: the system, the address file, the address or short code and what it
// resolved to, the result and its reason, the time it took. Never a query or a password.
QString logText(const Result& result);

// The fallback page that says why `result` failed.
QUrl fallbackUrl(const QString& programFolder, const Result& result);

} // namespace SystemCheck
} // namespace tolvane
