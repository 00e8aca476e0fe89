#include "browser/FallbackActions.h"

#include <QFileInfo>
#include <QUrlQuery>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>

namespace tolvane {
namespace {

// The engine may spell a file's address differently (escapes, a drive letter).
bool sameFile(const QUrl& a, const QUrl& b) {
    return a.isLocalFile() && b.isLocalFile() &&
           QFileInfo(a.toLocalFile()) == QFileInfo(b.toLocalFile());
}

} // namespace

FallbackActions::FallbackActions(QWebEnginePage* page, const QString& action)
    : QObject(page), m_page(page), m_action(action) {
    connect(page, &QWebEnginePage::navigationRequested, this, &FallbackActions::hear);
}

void FallbackActions::hear(QWebEngineNavigationRequest& request) {
    if (!request.isMainFrame() ||
        request.navigationType() != QWebEngineNavigationRequest::LinkClickedNavigation ||
        m_fallbackPage.isEmpty() || !sameFile(m_page->url(), m_fallbackPage) ||
        !sameFile(request.url(), m_fallbackPage))
        return;
    const QString query = request.url().query();
    if (query != m_action && !query.startsWith(m_action + QLatin1Char('&')))
        return;
    request.reject();
    const QByteArray shown =
        QByteArray::fromHex(QUrlQuery(query).queryItemValue(QStringLiteral("fp")).toLatin1());
    Q_EMIT requested(shown.size() == 32 ? shown : QByteArray());
}

} // namespace tolvane
