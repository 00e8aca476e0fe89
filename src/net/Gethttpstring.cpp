#include "net/Gethttpstring.h"

#include "net/PageFetch.h"

namespace tolvane {

QString Gethttpstring(const QString& weburl) {
    const FetchResult result = fetchPage(weburl);
    switch (result.outcome) {
    case FetchResult::Outcome::Page:
        return result.text;
    case FetchResult::Outcome::Status:
        return QString::fromUtf16(PageMissingText);
    default:
        return QString::fromUtf16(SiteMissingText);
    }
}

} // namespace tolvane
