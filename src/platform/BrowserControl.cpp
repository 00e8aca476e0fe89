#include "platform/BrowserControl.h"

#include "platform/Desktop.h"

#include <QAuthenticator>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QPrinter>
#include <QSet>
#include <QShortcut>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace tolvane {
namespace {

// A name in `folder` that does not overwrite another file: "report.xlsx", "report (1).xlsx", ...
QString freeFileName(const QString& folder, const QString& suggested) {
    const QFileInfo wanted(suggested.isEmpty() ? QStringLiteral("download") : suggested);
    const QString base = wanted.completeBaseName();
    const QString suffix =
        wanted.suffix().isEmpty() ? QString() : QLatin1Char('.') + wanted.suffix();
    QString name = wanted.fileName();
    for (int n = 1; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    return name;
}

QString dialogTitle(const QUrl& origin) {
    return origin.host().isEmpty() ? QString() : origin.host();
}

QSet<BrowserControl*>& liveBrowsers() {
    static QSet<BrowserControl*> browsers;
    return browsers;
}

QWebEngineProfile* g_sharedProfile = nullptr;

} // namespace

BrowserPage::BrowserPage(Desktop& desktop, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), m_desktop(desktop) {
    // A server that asks who the user is (HTTP authentication) gets a login box.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl& url, QAuthenticator* login) {
                const QString prompt =
                    tr("服务器 %1 要求登录").arg(url.host()) +
                    (login->realm().isEmpty() ? QString() : QStringLiteral("\r") + login->realm());
                const auto credentials = m_desktop.loginBox(QWebEngineView::forPage(this), prompt);
                if (!credentials) {
                    *login = QAuthenticator(); // a null authenticator cancels the request
                    return;
                }
                login->setUser(credentials->user);
                login->setPassword(credentials->password);
            });
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType) {
    return m_newWindow ? m_newWindow() : nullptr;
}

void BrowserPage::javaScriptAlert(const QUrl& origin, const QString& message) {
    m_desktop.messageBox(QWebEngineView::forPage(this), message, Buttons::Ok, BoxIcon::None,
                         dialogTitle(origin));
}

bool BrowserPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
    return m_desktop.messageBox(QWebEngineView::forPage(this), message, Buttons::YesNo,
                                BoxIcon::None, dialogTitle(origin)) == Answer::Yes;
}

bool BrowserPage::javaScriptPrompt(const QUrl& origin, const QString& message,
                                   const QString& defaultValue, QString* result) {
    *result = m_desktop.inputBox(QWebEngineView::forPage(this), message, dialogTitle(origin),
                                 defaultValue);
    return !result->isEmpty();
}

BrowserControl::BrowserControl(Desktop& desktop, QWidget* parent)
    : QWebEngineView(parent), m_desktop(desktop),
      m_page(new BrowserPage(desktop, sharedProfile(), this)) {
    liveBrowsers().insert(this);
    setPage(m_page);
    connect(m_page, &QWebEnginePage::printRequested, this, &BrowserControl::print);
    connect(this, &QWebEngineView::printFinished, this, [this] { m_printer.reset(); });
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &BrowserControl::WindowClosing);
    connect(
        sharedProfile(), &QWebEngineProfile::downloadRequested, this,
        [this](QWebEngineDownloadRequest* download) {
            if (download->page() != m_page)
                return;
            const QString folder = m_desktop.downloadFolder();
            QDir().mkpath(folder);
            download->setDownloadDirectory(folder);
            download->setDownloadFileName(freeFileName(folder, download->downloadFileName()));
            const QPointer<BrowserControl> self(this);
            connect(
                download, &QWebEngineDownloadRequest::isFinishedChanged, this, [self, download] {
                    if (!self)
                        return;
                    const QString path =
                        QDir(download->downloadDirectory()).filePath(download->downloadFileName());
                    Q_EMIT self->downloadReported(
                        download->state() == QWebEngineDownloadRequest::DownloadCompleted
                            ? tr("已下载到 %1").arg(QDir::toNativeSeparators(path))
                            : tr("下载未完成：%1").arg(download->interruptReasonString()));
                });
            download->accept();
        });

    // Zoom for small screens and large ones (Ctrl + wheel works on its own).
    const auto zoomKey = [this](const QKeySequence& keys, auto change) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this, change] { setZoomFactor(change(zoomFactor())); });
    };
    zoomKey(QKeySequence::ZoomIn, [](qreal f) { return qMin(f + 0.1, 5.0); });
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_Equal), [](qreal f) { return qMin(f + 0.1, 5.0); });
    zoomKey(QKeySequence::ZoomOut, [](qreal f) { return qMax(f - 0.1, 0.25); });
    zoomKey(QKeySequence(Qt::CTRL | Qt::Key_0), [](qreal) { return 1.0; });
}

BrowserControl::~BrowserControl() {
    liveBrowsers().remove(this);
}

void BrowserControl::print() {
    if (m_printer)
        return; // one page at a time
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (m_desktop.printDialog(this, *m_printer))
        QWebEngineView::print(m_printer.get());
    else
        m_printer.reset();
}

void BrowserControl::Navigate(const QUrl& url) {
    m_lastNavigation = url;
    load(url);
}

void BrowserControl::setNewWindowHandler(BrowserPage::NewWindowHandler handler) {
    m_page->setNewWindowHandler(std::move(handler));
}

QWebEngineProfile* BrowserControl::sharedProfile() {
    if (!g_sharedProfile) {
        auto* shared = new QWebEngineProfile(QStringLiteral("Tolvane"));
        shared->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        shared->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        shared->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
        shared->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        g_sharedProfile = shared;
    }
    return g_sharedProfile;
}

void BrowserControl::shutDownAll() {
    // A profile must outlive its pages; each browser owns its page.
    while (!liveBrowsers().isEmpty())
        delete *liveBrowsers().begin();
    delete g_sharedProfile;
    g_sharedProfile = nullptr;
}

} // namespace tolvane
