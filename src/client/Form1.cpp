#include "client/Form1.h"

#include "browser/BrowserControl.h"
#include "browser/BrowserKeys.h"
#include "browser/CertificateGate.h"
#include "browser/CrashRecovery.h"
#include "browser/Download.h"
#include "browser/DownloadBar.h"
#include "browser/DownloadManager.h"
#include "browser/FallbackActions.h"
#include "browser/NotificationOrigins.h"
#include "browser/PageNotification.h"
#include "browser/SpareBrowser.h"
#include "browser/ZoomKeeper.h"
#include "browser/ZoomMemory.h"
#include "client/ClientMenus.h"
#include "client/PageDialog.h"
#include "client/RecoveryRules.h"
#include "client/SystemAddress.h"
#include "client/SystemRecovery.h"
#include "client/TrayPresence.h"
#include "client/WindowBadge.h"
#include "client/WindowIcons.h"
#include "core/UnreadBoard.h"
#include "platform/desktop/Announcement.h"
#include "platform/desktop/Desktop.h"
#include "platform/session/SystemEvents.h"

#include <QCloseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QWebEngineLoadingInfo>

#include <utility>

namespace tolvane {
namespace {

const QString DesignCaption = QStringLiteral("Kelvra客户端");

QString runningCopyMessage() {
    return QStringLiteral("W4系统程序已在运行，请检查正在运行的程序图标，并双击恢复其窗口！\r\r"
                          "若找不到图标或窗口，请重启系统。");
}

QString closeQuestion() {
    return QStringLiteral(
        "是否完全关闭该程序。选择否将最小化该程序，仍然可以接收信息，\r\r双击图标可恢复窗口。");
}

// What a window shows while its start-up asks the server.
QWidget* loadingView(QWidget* parent) {
    auto* view = new AlertLabel(QStringLiteral("正在连接服务器…"), parent);
    view->setAlignment(Qt::AlignCenter);
    view->setStyleSheet(QStringLiteral("QLabel{background:#f6f8fa;color:#8a97a6;"
                                       "font-family:sans-serif;font-size:15px}"));
    return view;
}

} // namespace

Form1::Form1(Desktop& desktop, const QString& systemKey, Fetcher fetch)
    : m_desktop(desktop), m_key(systemKey) {
    setWindowTitle(DesignCaption);
    setWindowIcon(iconPicture(WindowIcon::Own));
    resize(1024, 720);
    m_menus = new ClientMenus(*this, m_desktop);
    // Downloads show their progress in the status bar, which is there while they are listed.
    m_downloads = new DownloadManager(m_desktop, this);
    m_downloadBar = new DownloadBar(m_downloads, this);
    statusBar()->addWidget(m_downloadBar, 1);
    statusBar()->hide();
    connect(m_downloadBar, &DownloadBar::rowsChanged, statusBar(),
            [bar = statusBar()](int rows) { bar->setVisible(rows > 0); });
    m_startup = new SystemStartup(*this, m_desktop, z, home, pathZ,
                                  fetch ? std::move(fetch) : Fetcher(&fetchPage), this, this);
    // The system comes back by itself: retried on a schedule, and at once when the network comes
    // back or changes, the computer wakes, or the window is shown.
    SystemRecovery* recovery = m_startup->recovery();
    connect(&SystemEvents::instance(), &SystemEvents::networkChanged, recovery,
            &SystemRecovery::retryNow);
    connect(&SystemEvents::instance(), &SystemEvents::resumed, recovery, &SystemRecovery::retryNow);
    m_presence = new TrayPresence(this, m_desktop, TrayData, recovery, m_menus->trayMenu());
    connect(m_presence, &TrayPresence::broughtBack, this, [this] {
        if (m_badge)
            m_badge->broughtBack();
    });
    connect(m_downloads, &DownloadManager::finished, m_presence, &TrayPresence::reportDownload);
}

Form1::~Form1() = default;

bool Form1::isInTray() const {
    return m_presence->isInTray();
}

SystemRecovery* Form1::recovery() const {
    return m_startup->recovery();
}

TrayIcon* Form1::trayIcon() const {
    return m_presence->icon();
}

void Form1::open() {
    if (!m_loaded && !load())
        return;
    setWindowState(Qt::WindowMaximized);
    show();
}

void Form1::openInTray() {
    if (!m_loaded && !load())
        return;
    m_presence->goToTray();
}

bool Form1::load() {
    if (m_desktop.runningCopies() > 1) {
        m_desktop.messageBox(this, runningCopyMessage(), Buttons::Ok, BoxIcon::Information,
                             QStringLiteral("W4系统"));
        // The copy that is running shows its windows, so the user finds them.
        m_desktop.callRunningCopy();
        m_desktop.endProcess();
        return false;
    }
    hostBrowser();
    m_loaded = true;

    setWindowTitle(SystemCatalogue::windowCaption(m_key));
    const CatalogueEntry& entry = SystemCatalogue::lookup(m_key);
    m_icon = entry.icon;
    setWindowIcon(iconPicture(m_icon));
    m_startup->start(entry);
    return true;
}

void Form1::hostBrowser() {
    WebBrowser1 = SpareBrowser::take(m_desktop, this);
    // The keys and the find bar, the zoom kept for the system, and a page that comes back when
    // its renderer ends.
    BrowserKeys::install(WebBrowser1);
    keepZoom(WebBrowser1, ZoomMemory(m_desktop.userConfigFolder()), m_key);
    CrashRecovery::install(WebBrowser1);
    if (m_handedToPage) {
        setCentralWidget(WebBrowser1);
    } else {
        swapInLoadingView();
        connect(WebBrowser1, &BrowserControl::withheldPageReplaced, this, &Form1::showBrowser);
    }
    WebBrowser1->setSilent(true);
    WebBrowser1->setNewWindowHandler([this] { return openWindowForPage(); });
    // Closing from inside the page's own signal would pull the page from under it.
    connect(
        WebBrowser1, &BrowserControl::WindowClosing, this,
        [this] { QTimer::singleShot(0, this, &QWidget::close); }, Qt::QueuedConnection);
    connect(WebBrowser1, &BrowserControl::downloadRequested, m_downloads, &DownloadManager::take);
    connect(WebBrowser1, &BrowserControl::windowRefused, this, &Form1::showNote);
    // A page's dialog, over this window, downloading into this window's list.
    connect(WebBrowser1, &BrowserControl::dialogRequested, this, [this](DialogRequest* request) {
        PageDialog::open(
            request, this,
            {&m_desktop, m_key,
             [this](QWebEngineDownloadRequest* download) { m_downloads->take(download); },
             [this] { return m_startup->trustedCertificates(); }});
    });
    WebBrowser1->setSystem(m_key);
    connect(WebBrowser1, &BrowserControl::notificationArrived, m_presence,
            &TrayPresence::showNotification);
    // The unread count, on the icon in the notification area and on the taskbar.
    m_badge = std::make_unique<WindowBadge>(this, WebBrowser1, m_presence->icon(), m_key,
                                            UnreadBoard::instance());
    // The browser accepts the certificates the probe accepts, and the fallback page may ask to
    // trust the one the probe was refused.
    new CertificateGate(WebBrowser1->page(), [this] { return m_startup->trustedCertificates(); });
    m_fallbackActions = new FallbackActions(WebBrowser1->page(),
                                            SystemAddress::fallbackFile(m_desktop.programFolder()),
                                            {QString::fromLatin1(SystemAddress::TrustAction),
                                             QString::fromLatin1(SystemAddress::RetryAction)});
    connect(m_fallbackActions, &FallbackActions::requested, this,
            [this](const QString& action, const QByteArray& shownFingerprint) {
                if (action == QLatin1String(SystemAddress::TrustAction))
                    m_startup->trustOfferedCertificate(shownFingerprint);
                else
                    recovery()->retryNow();
            });
    // The system was found since that page: the user gets to see it again.
    connect(m_fallbackActions, &FallbackActions::outdated, this,
            [this] { WebBrowser1->Navigate(QUrl(home)); });
    // While the window waits for its system, the reload keys retry at once instead of loading
    // the fallback page again, or sending a form once more from an error page.
    WebBrowser1->setReloadHandler([this] {
        if (!recovery()->isWaiting())
            return false;
        recovery()->retryNow();
        return true;
    });
    connect(WebBrowser1->page(), &QWebEnginePage::loadingChanged, this, &Form1::pageLoadChanged);
}

void Form1::loadWithheld(const QUrl& home) {
    if (m_handedToPage)
        return;
    WebBrowser1->setSystemEntry(home);
    WebBrowser1->NavigateWithheld(home);
}

void Form1::showSystem(const QUrl& home) {
    WebBrowser1->allowNotificationsFrom(home);
    if (m_handedToPage) {
        // The page that asked for this window loads its own address in it.
        m_handedToPage = false;
        Q_EMIT startupFinished();
        return;
    }
    WebBrowser1->release();
    showBrowser();
}

bool Form1::showFallback(const QUrl& page) {
    if (m_handedToPage) {
        m_handedToPage = false;
        Q_EMIT startupFinished();
        return false;
    }
    // The loading view stays until the fallback page has replaced whatever was loading.
    m_fallbackActions->expect(page);
    WebBrowser1->replaceWithheld(page);
    return true;
}

void Form1::navigateToFallback(const QUrl& page) {
    m_fallbackActions->expect(page);
    WebBrowser1->Navigate(page);
}

void Form1::loadRecovered(const QUrl& home, const QUrl& url) {
    m_fallbackActions->expect({});
    WebBrowser1->setSystemEntry(home);
    WebBrowser1->allowNotificationsFrom(home);
    WebBrowser1->Navigate(url);
}

QUrl Form1::expectedFallback() const {
    return m_fallbackActions->expected();
}

bool Form1::showsFallback() const {
    return m_fallbackActions->showsFallback();
}

void Form1::showRetry(int retry, int seconds) {
    m_fallbackActions->showRetry(retry, seconds);
}

void Form1::showLoadingView() {
    m_fallbackActions->expect({});
    if (!m_loadingView)
        swapInLoadingView();
}

void Form1::pageLoadChanged(const QWebEngineLoadingInfo& load) {
    // The start-up decides about a withheld page.
    if (WebBrowser1->isWithheld() || load.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    // The engine's error page for a load that failed is no page of the system's.
    if (load.isErrorPage() && load.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    if (load.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
        RecoveryRules::retriesLoadError(load.errorCode()) &&
        (NotificationOrigins::sameHostAndPort(load.url(), QUrl(home)) ||
         WebBrowser1->automationObject()->allowsNotificationsFrom(load.url()))) {
        m_startup->pageFailed(load.url());
        return;
    }
    // Any other page that loaded, or failed for a reason of its own, ends the waiting.
    m_startup->pageEnded();
}

void Form1::swapInLoadingView() {
    // The browser stays, hidden, until the probe has spoken.
    if (centralWidget() == WebBrowser1) {
        takeCentralWidget();
        WebBrowser1->setParent(this);
    }
    WebBrowser1->hide();
    m_loadingView = loadingView(this);
    setCentralWidget(m_loadingView);
}

void Form1::showBrowser() {
    if (!m_loadingView)
        return;
    delete takeCentralWidget();
    m_loadingView = nullptr;
    setCentralWidget(WebBrowser1);
    WebBrowser1->show();
    Q_EMIT startupFinished();
}

void Form1::teardown() {
    m_startup->stop();
    m_loaded = false;
    m_handedToPage = false;
    if (QWidget* shown = takeCentralWidget(); shown && shown != WebBrowser1)
        shown->deleteLater();
    m_loadingView = nullptr;
    if (WebBrowser1)
        WebBrowser1->deleteLater();
    WebBrowser1 = nullptr;
    m_badge.reset();
    m_presence->leave();
    setWindowTitle(DesignCaption);
    setWindowIcon(iconPicture(WindowIcon::Own));
    m_icon = WindowIcon::Own;
}

bool Form1::unload() {
    if (!m_loaded)
        return true;
    m_reloading = true;
    close();
    m_reloading = false;
    return !m_loaded;
}

void Form1::reload() {
    if (unload()) {
        open();
        return;
    }
    // The window went to the notification area; it comes back minimised, keeping its icon.
    showMinimized();
}

void Form1::closeEvent(QCloseEvent* event) {
    if (m_loaded && !confirmUnload()) {
        event->ignore();
        return;
    }
    teardown();
    event->accept();
    if (!m_reloading)
        deleteLater();
}

bool Form1::confirmUnload() {
    if (m_desktop.messageBox(this, closeQuestion(), Buttons::YesNo, BoxIcon::None,
                             QStringLiteral("关闭窗口")) == Answer::Yes)
        return true;
    m_presence->goToTray();
    return false;
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shown or brought back: the user looks at it now.
    recovery()->retryNow();
}

void Form1::restoreFromTray(const ActivationToken& token) {
    m_presence->bringBack(token);
}

QWebEnginePage* Form1::openWindowForPage() {
    auto* window = new Form1(m_desktop, m_key, m_startup->fetcher());
    window->m_handedToPage = true;
    if (!window->load()) {
        window->deleteLater();
        return nullptr;
    }
    // The page asked for the window: what it loads there may notify as it does here.
    for (const QUrl& origin : WebBrowser1->automationObject()->notificationOrigins())
        window->WebBrowser1->allowNotificationsFrom(origin);
    window->setWindowState(Qt::WindowNoState);
    window->show();
    WebBrowser1->setResizable(true);
    window->raise();
    window->activateWindow();
    return window->WebBrowser1->automationObject();
}

void Form1::fileCommand(int index) {
    m_menus->fileCommand(index);
}

void Form1::serverCommand(int index) {
    m_menus->serverCommand(index);
}

void Form1::networkCommand(int index) {
    m_menus->networkCommand(index);
}

void Form1::aboutCommand() {
    m_menus->aboutCommand();
}

QAction* Form1::fileItem(int index) const {
    return m_menus->fileItem(index);
}

QAction* Form1::serverItem(int index) const {
    return m_menus->serverItem(index);
}

QAction* Form1::networkItem(int index) const {
    return m_menus->networkItem(index);
}

QAction* Form1::aboutItem() const {
    return m_menus->aboutItem();
}

QAction* Form1::checkUpdatesItem() const {
    return m_menus->checkUpdatesItem();
}

void Form1::showNote(const QString& text) {
    // A note for a while; the bar stays while it lists downloads.
    statusBar()->show();
    statusBar()->showMessage(text, 10000);
    QTimer::singleShot(10000, m_downloadBar, [this] {
        if (m_downloadBar->rows().isEmpty())
            statusBar()->hide();
    });
}

} // namespace tolvane
