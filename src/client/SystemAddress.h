#pragma once

#include "net/PageFetch.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tolvane {

// The rules that turn an address file's line into the page a client window shows.
namespace SystemAddress {

// A text with an ASCII full stop is a host name or IP address; anything else (the empty
// text included) is a short code for the maker's lookup service.
bool isServerAddress(const QString& z);

// VendorSite + "/union/lip.asp?z=" + the code, percent-encoded.
QString lookupAddress(const QString& vendorSite, const QString& code);

// The lookup service's answer, accepted only when it is a bare host name or IPv4 address once
// white space and line ends around it are removed; never a fetch's failure text.
std::optional<QString> acceptLookupAnswer(const QString& answer);

// "http://" + z + the catalogue's address suffix, nothing of z parsed.
QString composeHome(const QString& z, const QString& addressSuffix);

// Why the fallback page is shown instead of the system.
enum class Fallback {
    None,         // the probe found the system: show it
    LookupFailed, // the short code could not be resolved
    Unreachable,  // the name is unknown, or nobody answered at the address
    TimedOut,     // the server did not answer in time
    BadStatus,    // it answered with a status other than 200
    EmptyPage,    // it answered with an empty page
    Refused,      // its page says that something does not exist
    Broken,       // its answer was cut short or not HTTP, or its redirects went nowhere
    Certificate,  // its certificate was refused
    Proxy,        // the proxy could not be reached or refused
};

Fallback judgeProbe(const FetchResult& probe);

// Why a check failed as the fallback page names it ("unreachable"), also in the log; "unknown"
// for None. And the same in the user's words with what the fetch knows of it ("服务器应答了状态
// 404"), for the diagnostics report.
const char* reasonName(Fallback why);
QString reasonText(Fallback why, const FetchResult& failure);

// The fallback page's file beside the program, without a query.
QUrl fallbackFile(const QString& programFolder);
// The fallback page beside the program, with the system's address in "u", the reason in "why"
// and, after a failed lookup, the short code in "code".
QUrl fallbackUrl(const QString& programFolder, const QString& home, Fallback why,
                 const QString& code = QString());
// The same for a fetch that failed, with what the page shows of it: the status ("status"); a
// refused certificate's reasons ("cert": untrusted, expired, name, changed), SHA-256
// fingerprint ("fp"), subject, issuer, validity ("from", "until": local time), the names it is
// issued for ("names") and where it was presented ("at": host:port), and the host of `home`
// ("entered") when the redirects led to another host; the proxy ("proxy").
QUrl fallbackUrl(const QString& programFolder, const QString& home, const FetchResult& failure,
                 const QString& code = QString());

// The action of the fallback page's "信任此证书并打开": the page itself with this query.
inline constexpr char TrustAction[] = "act=trust";
// The action of the fallback page's "立即重试".
inline constexpr char RetryAction[] = "act=retry";

} // namespace SystemAddress
} // namespace tolvane
