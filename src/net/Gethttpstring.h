#pragma once

#include <QString>

namespace tolvane {

// The two failure texts of a fetch. Both contain the marker "不存在".
inline constexpr char16_t PageMissingText[] = u"网页不存在-200";
inline constexpr char16_t SiteMissingText[] = u"网站不存在";
inline constexpr char16_t FailureMarker[] = u"不存在";

// Fetches `weburl` as fetchPage() does (redirects, proxies, deadlines), trusting what the
// system's trust store trusts, and returns the body of a 200 answer as text, PageMissingText
// for any other status, and SiteMissingText for every other ending (nothing answered in time,
// a broken answer, a refused certificate, a proxy that failed). Blocks the calling thread;
// safe to call from any thread.
QString Gethttpstring(const QString& weburl);

} // namespace tolvane
