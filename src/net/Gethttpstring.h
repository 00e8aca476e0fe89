#pragma once

#include <QString>

namespace tolvane {

// The two failure texts of a fetch. Both contain the marker "不存在".
inline constexpr char16_t PageMissingText[] = u"网页不存在-200";
inline constexpr char16_t SiteMissingText[] = u"网站不存在";
inline constexpr char16_t FailureMarker[] = u"不存在";

// Fetches `weburl` ("http://host[:port]/path?query") with one HTTP GET and returns the
// body of a 200 answer as text, PageMissingText for any other status, and SiteMissingText
// for every failure before a status was read. Blocks the calling thread; safe to call from
// any thread, since nothing is shared between calls.
QString Gethttpstring(const QString& weburl);

} // namespace tolvane
