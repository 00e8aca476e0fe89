#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

class QWebEngineNavigationRequest;
class QWebEnginePage;

namespace tolvane {

// The program's side of its own fallback page. It hears the requests that page makes of the
// program: the user clicking "信任此证书并打开" or "立即重试", a link from that page to itself
// with one of the queries `actions`, the trust link followed by "&fp=" and the fingerprint that
// page showed. Only a click on a link of the program's own fallback page (`fallbackFile`) counts;
// nothing any other page asks for does, and nothing of the query but the action and the
// fingerprint is used. And it tells the page how its retries go.
class FallbackActions final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(FallbackActions)

public:
    FallbackActions(QWebEnginePage* page, const QUrl& fallbackFile, const QStringList& actions);

    // The fallback page (a local file) that the page shows now; an empty address for none.
    void expect(const QUrl& fallbackPage) { m_fallbackPage = fallbackPage; }
    const QUrl& expected() const { return m_fallbackPage; }
    // Whether the page shows the expected fallback page (or is loading it).
    bool showsFallback() const;

    // The page says "正在自动重试（第 retry 次），下次约 seconds 秒后" with its button "立即重试";
    // a retry of 0 takes that away. Said again whenever the fallback page has loaded anew; the
    // page never reloads itself for it.
    void showRetry(int retry, int seconds);

Q_SIGNALS:
    // `shownFingerprint`: the SHA-256 the clicked page showed; empty when it named none.
    void requested(const QString& action, const QByteArray& shownFingerprint);
    // A click on an older fallback page from the history (Alt+Left) while the window expects
    // none: what that page offered is over.
    void outdated();

private:
    void hear(QWebEngineNavigationRequest& request);
    void tellRetry();

    QWebEnginePage* m_page;
    QUrl m_fallbackFile;
    QStringList m_actions;
    QUrl m_fallbackPage;
    int m_retry = 0;
    int m_seconds = 0;
};

} // namespace tolvane
