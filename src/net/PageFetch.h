#pragma once

#include "net/CertificateTrust.h"
#include "net/FetchLimits.h"
#include "net/TrustedCertificates.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstddef>

namespace tolvane {

struct FetchOptions {
    // The certificates the user trusted for the system being fetched; they count besides the
    // system's trust store, each at its own host and port only.
    QList<TrustedCertificate> trusted;
    // The whole fetch, redirects included; a fetch still going then ends as TimedOut.
    std::chrono::milliseconds deadline = fetchlimits::TotalDeadline;
};

// How a fetch ended, with what the user needs to know about it.
struct FetchResult {
    enum class Outcome {
        Page,        // status 200: `text` is the page
        Status,      // another status: `status`
        Unreachable, // the name is unknown, or nobody answered at the address
        TimedOut,    // a deadline passed
        Broken,      // the answer was cut short or not HTTP, or the redirects went nowhere
        Certificate, // the server's certificate was refused: `certificate`
        Proxy,       // the proxy `proxy` could not be reached, or refused (`status`, 0 for none);
                     // with no proxy named, the system's proxy settings gave no answer in time
    };
    Outcome outcome = Outcome::Broken;
    QString text;
    int status = 0;
    // The address of the last request: where the fetch ended, redirects followed.
    QUrl url;
    CertificateVerdict certificate;
    QString proxy; // "host:port" of the proxy of the last request; empty when it went direct
    // The most bytes the fetch held at once that the parser had not taken yet (a header, a
    // chunk header or trailer still without its end), over all its requests: never more than
    // fetchlimits::BufferLimit.
    std::size_t bufferedAtMost = 0;
};

// Fetches `weburl` ("http://host[:port]/path?query", or "https://...") with an HTTP GET.
// Redirects (301, 302, 303, 307, 308) are followed first, at most 10 of them, each request
// under the same deadlines: resolve 300 ms, connect 2000 ms (a proxy's tunnel and the TLS
// handshake included), send 500 ms, and 500 ms for each wait for answer bytes; the fetch as a
// whole ends as TimedOut after `options.deadline` (see FetchLimits.h for every bound). A loop,
// one redirect more, or a Location that is not an http:// or https:// address ends the fetch as
// Broken; a redirect without a Location is a Status. So does an answer with a line or a header
// over its limit.
//
// Each request goes through the proxy that proxyForRequest() names for its address (asked
// under the resolve deadline): plain http in absolute form, https through a CONNECT tunnel. An
// https:// address is fetched over TLS with the server name sent, and the server's certificate
// judged by judgeCertificate() with the certificates `options` trusts at that host and port.
//
// A 200 answer's body is decoded with the charset its Content-Type declares, else with the
// ANSI code page, and may hold at most 16 MiB. Blocks the calling thread; safe to call from
// any thread, since nothing is shared between calls.
FetchResult fetchPage(const QString& weburl, const FetchOptions& options = {});

} // namespace tolvane
