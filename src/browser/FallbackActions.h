#pragma once

#include <QObject>
#include <QUrl>

class QWebEngineNavigationRequest;
class QWebEnginePage;

namespace tolvane {

// Hears the one request that the program's own fallback page makes of the program: the user
// clicking "信任此证书并打开", a link from that page to itself with the query `action`
// followed by "&fp=" and the fingerprint that page showed. Only a click on a link of the page
// the program itself showed counts; nothing any other page asks for does, and nothing of the
// query but the action and the fingerprint is used.
class FallbackActions final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(FallbackActions)

public:
    FallbackActions(QWebEnginePage* page, const QString& action);

    // The fallback page (a local file) that the page shows now; an empty address for none.
    void expect(const QUrl& fallbackPage) { m_fallbackPage = fallbackPage; }

Q_SIGNALS:
    // `shownFingerprint`: the SHA-256 the clicked page showed; empty when it named none.
    void requested(const QByteArray& shownFingerprint);

private:
    void hear(QWebEngineNavigationRequest& request);

    QWebEnginePage* m_page;
    QString m_action;
    QUrl m_fallbackPage;
};

} // namespace tolvane
