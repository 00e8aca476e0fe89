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

FallbackActions::FallbackActions(QWebEnginePage* page, const QUrl& fallbackFile,
                                 const QStringList& actions)
    : QObject(page), m_page(page), m_fallbackFile(fallbackFile), m_actions(actions) {
    connect(page, &QWebEnginePage::navigationRequested, this, &FallbackActions::hear);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok && m_retry > 0)
            tellRetry();
    });
}

bool FallbackActions::showsFallback() const {
    return !m_fallbackPage.isEmpty() && sameFile(m_page->url(), m_fallbackPage);
}

void FallbackActions::showRetry(int retry, int seconds) {
    const bool changed = retry != m_retry || seconds != m_seconds;
    m_retry = retry;
    m_seconds = seconds;
    if (changed && !m_page->isLoading())
        tellRetry();
}

void FallbackActions::tellRetry() {
    if (!showsFallback())
        return;
    m_page->runJavaScript(QStringLiteral("typeof showRetry === 'function' && showRetry(%1, %2)")
                              .arg(m_retry)
                              .arg(m_seconds));
}

void FallbackActions::hear(QWebEngineNavigationRequest& request) {
    if (!request.isMainFrame() ||
        request.navigationType() != QWebEngineNavigationRequest::LinkClickedNavigation ||
        !sameFile(m_page->url(), m_fallbackFile) || !sameFile(request.url(), m_fallbackFile))
        return;
    const QString query = request.url().query();
    const QString action = query.section(QLatin1Char('&'), 0, 0);
    if (!m_actions.contains(action))
        return;
    request.reject();
    if (m_fallbackPage.isEmpty()) {
        Q_EMIT outdated();
        return;
    }
    const QByteArray shown =
        QByteArray::fromHex(QUrlQuery(query).queryItemValue(QStringLiteral("fp")).toLatin1());
    Q_EMIT requested(action, shown.size() == 32 ? shown : QByteArray());
}

} // namespace tolvane
