#pragma once

#include <QString>

namespace tolvane {

// The two failure texts of a fetch. Both contain the marker "不存在".
inline constexpr char16_t PageMissingText[] = u"网页不存在-200";
inline constexpr char16_t SiteMissingText[] = u"网站不存在";
inline constexpr char16_t FailureMarker[] = u"不存在";

// Fetches `weburl` ("http://host[:port]/path?query", or "https://...") with an HTTP GET and
// returns the body of a 200 answer as text, PageMissingText for any other status, and
// SiteMissingText for every failure before a status was read. Redirects (301, 302, 303, 307,
// 308) are followed first, at most 10 of them, each request under the same deadlines; a loop,
// one redirect more, or a Location that is not an http:// or https:// address is a failure
// before a status, a redirect without a Location is a status other than 200. An https://
// address is fetched over TLS with the server name sent and the certificate checked against
// the system's trust store and the host; one that does not check out is a failure before a
// status. Blocks the calling thread; safe to call from any thread, since nothing is shared
// between calls.
QString Gethttpstring(const QString& weburl);

} // namespace tolvane
