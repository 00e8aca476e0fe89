#include "client/Form1.h"

#include "browser/BrowserControl.h"
#include "browser/BrowserKeys.h"
#include "browser/CertificateGate.h"
#include "browser/CrashRecovery.h"
#include "browser/Download.h"
#include "browser/DownloadBar.h"
#include "browser/DownloadManager.h"
#include "browser/FallbackActions.h"
#include "browser/NotificationLimit.h"
#include "browser/NotificationOrigins.h"
#include "browser/PageNotification.h"
#include "browser/SpareBrowser.h"
#include "browser/ZoomKeeper.h"
#include "browser/ZoomMemory.h"
#include "client/AddressFile.h"
#include "client/RecoveryRules.h"
#include "client/SystemRecovery.h"
#include "client/Updates.h"
#include "client/WindowBadge.h"
#include "client/WindowIcons.h"
#include "core/UnreadBoard.h"
#include "core/VendorEndpoints.h"
#include "net/TrustedCertificates.h"
#include "platform/desktop/Announcement.h"
#include "platform/session/AutostartItem.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/DesktopNotifier.h"
#include "platform/session/SystemEvents.h"
#include "platform/text/TextFile.h"
#include "platform/tray/TrayIcon.h"
#include "platform/tray/TrayIconPicture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QtConcurrent/QtConcurrentRun>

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

QString serverPrompt(quint16 port) {
    const QString number = QString::number(port);
    return QStringLiteral("服务器设置\r\n\r\n请填写内网IP或互联网域名，并将路由器") + number +
           QStringLiteral("端口映射到服务器") + number + QStringLiteral("端口。");
}

// What a window shows while its start-up asks the server.
QWidget* loadingView(QWidget* parent) {
    auto* view = new AlertLabel(QStringLiteral("正在连接服务器…"), parent);
    view->setAlignment(Qt::AlignCenter);
    view->setStyleSheet(QStringLiteral("QLabel{background:#f6f8fa;color:#8a97a6;"
                                       "font-family:sans-serif;font-size:15px}"));
    return view;
}

// Fetches run here, not on the user-interface thread; a slow server holds one thread for
// at most the fetch's deadlines.
QThreadPool* fetchPool() {
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(32);
        return threads;
    }();
    return pool;
}

// The icon's tip while the window waits for its system; it fits the tip's 63 bytes as the
// fixed tip does.
QString waitingTip() {
    return QStringLiteral("Kelvra客户端暂时无法连接系统，正在自动重试");
}

} // namespace

Form1::Form1(Desktop& desktop, const QString& systemKey, Fetcher fetch)
    : m_desktop(desktop), m_key(systemKey), m_fetch(fetch ? std::move(fetch) : Fetcher(&fetchPage)),
      m_tray(new TrayIcon(this)) {
    setWindowTitle(DesignCaption);
    setWindowIcon(iconPicture(WindowIcon::Own));
    resize(1024, 720);
    buildMenus();
    // Downloads show their progress in the status bar, which is there while they are listed.
    m_downloads = new DownloadManager(m_desktop, this);
    m_downloadBar = new DownloadBar(m_downloads, this);
    statusBar()->addWidget(m_downloadBar, 1);
    statusBar()->hide();
    connect(m_downloadBar, &DownloadBar::rowsChanged, statusBar(),
            [bar = statusBar()](int rows) { bar->setVisible(rows > 0); });
    connect(m_downloads, &DownloadManager::finished, this, &Form1::reportDownloadInTray);
    connect(m_tray, &TrayIcon::doubleClicked, this, &Form1::restoreFromTray);
    // The system comes back by itself: retried on a schedule, and at once when the network comes
    // back or changes, the computer wakes, or the window is shown.
    m_recovery = new SystemRecovery([this] { return checkInput(); }, m_fetch, fetchPool(), this);
    connect(m_recovery, &SystemRecovery::retryFailed, this, &Form1::retryFailed);
    connect(m_recovery, &SystemRecovery::recovered, this, &Form1::systemBack);
    connect(m_recovery, &SystemRecovery::needsUser, this, &Form1::retryNeedsUser);
    connect(m_recovery, &SystemRecovery::waitingChanged, this, &Form1::showWaitingOnIcon);
    connect(&SystemEvents::instance(), &SystemEvents::networkChanged, m_recovery,
            &SystemRecovery::retryNow);
    connect(&SystemEvents::instance(), &SystemEvents::resumed, m_recovery,
            &SystemRecovery::retryNow);
    connect(m_tray, &TrayIcon::messageClicked, this,
            [this] { openFromNotification(std::exchange(m_trayNotification, nullptr)); });
}

Form1::~Form1() = default;

bool Form1::isInTray() const {
    return m_tray->isShown();
}

void Form1::buildMenus() {
    QMenu* FF = menuBar()->addMenu(QStringLiteral("文件(F)"));
    const QString fileCaptions[] = {QStringLiteral("重新开始"), QStringLiteral("试用登录"),
                                    QStringLiteral("关闭")};
    for (int i = 0; i < 3; ++i) {
        m_fileItems[i] = FF->addAction(fileCaptions[i]);
        connect(m_fileItems[i], &QAction::triggered, this, [this, i] { fileCommand(i); });
    }
    QMenu* SS = menuBar()->addMenu(QStringLiteral("服务器设置"));
    for (int i = 0; i < 3; ++i) {
        m_serverItems[i] = SS->addAction(SystemCatalogue::serverMenu()[i].caption);
        connect(m_serverItems[i], &QAction::triggered, this, [this, i] { serverCommand(i); });
    }
    QMenu* EE = menuBar()->addMenu(QStringLiteral("网络(E)"));
    const QString networkCaptions[] = {QStringLiteral("更多软件"), QStringLiteral("网址大全")};
    for (int i = 0; i < 2; ++i) {
        m_networkItems[i] = EE->addAction(networkCaptions[i]);
        connect(m_networkItems[i], &QAction::triggered, this, [this, i] { networkCommand(i); });
    }
    QMenu* HH = menuBar()->addMenu(QStringLiteral("帮助(H)"));
    m_aboutItem = HH->addAction(QStringLiteral("关于我们"));
    connect(m_aboutItem, &QAction::triggered, this, &Form1::aboutCommand);
    m_checkUpdatesItem = HH->addAction(QStringLiteral("检查更新"));
    connect(m_checkUpdatesItem, &QAction::triggered, this, [this] {
        if (Updates* updates = Updates::instance())
            updates->checkFromMenu(this);
    });
    HH->addSeparator();
    addAutostartItem(HH, m_desktop, this);

    // The notification icon offers the File items.
    m_trayMenu = new QMenu(this);
    for (QAction* item : m_fileItems)
        m_trayMenu->addAction(item);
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
    goToTray();
}

bool Form1::load() {
    ++m_generation;
    if (m_desktop.runningCopies() > 1) {
        m_desktop.messageBox(this, runningCopyMessage(), Buttons::Ok, BoxIcon::Information,
                             QStringLiteral("W4系统"));
        // The copy that is running shows its windows, so the user finds them.
        m_desktop.callRunningCopy();
        m_desktop.endProcess();
        return false;
    }
    WebBrowser1 = SpareBrowser::take(m_desktop, this);
    // The keys and the find bar, the zoom kept for the system, and a page that comes back when
    // its renderer ends.
    BrowserKeys::install(WebBrowser1);
    keepZoom(WebBrowser1, ZoomMemory(m_desktop.userConfigFolder()), m_key);
    CrashRecovery::install(WebBrowser1);
    if (m_handedToPage) {
        setCentralWidget(WebBrowser1);
    } else {
        showLoadingView();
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
    WebBrowser1->setSystem(m_key);
    connect(WebBrowser1, &BrowserControl::notificationArrived, this, &Form1::showNotification);
    // The unread count, on the icon in the notification area and on the taskbar.
    m_badge =
        std::make_unique<WindowBadge>(this, WebBrowser1, m_tray, m_key, UnreadBoard::instance());
    // The browser accepts the certificates the probe accepts, and the fallback page may ask to
    // trust the one the probe was refused.
    new CertificateGate(WebBrowser1->page(), [this] { return trustedCertificates(); });
    m_fallbackActions = new FallbackActions(WebBrowser1->page(),
                                            SystemAddress::fallbackFile(m_desktop.programFolder()),
                                            {QString::fromLatin1(SystemAddress::TrustAction),
                                             QString::fromLatin1(SystemAddress::RetryAction)});
    connect(m_fallbackActions, &FallbackActions::requested, this,
            [this](const QString& action, const QByteArray& shownFingerprint) {
                if (action == QLatin1String(SystemAddress::TrustAction))
                    trustOfferedCertificate(shownFingerprint);
                else
                    m_recovery->retryNow();
            });
    // The system was found since that page: the user gets to see it again.
    connect(m_fallbackActions, &FallbackActions::outdated, this,
            [this] { WebBrowser1->Navigate(QUrl(home)); });
    // While the window waits for its system, the reload keys retry at once instead of loading
    // the fallback page again, or sending a form once more from an error page.
    WebBrowser1->setReloadHandler([this] {
        if (!m_recovery->isWaiting())
            return false;
        m_recovery->retryNow();
        return true;
    });
    connect(WebBrowser1->page(), &QWebEnginePage::loadingChanged, this, &Form1::pageLoadChanged);
    m_loaded = true;

    setWindowTitle(SystemCatalogue::windowCaption(m_key));
    m_entry = &SystemCatalogue::lookup(m_key);
    m_icon = m_entry->icon;
    setWindowIcon(iconPicture(m_icon));
    pathZ = AddressFile::readPath(addressFolders(), m_entry->addressFile);
    if (TextFile::isRegularFile(pathZ)) {
        const FileResult line = TextFile::readFirstLine(pathZ);
        if (line.ok)
            z = line.text;
    }

    if (SystemAddress::isServerAddress(z))
        probeHome();
    else
        resolveShortCode();
    return true;
}

void Form1::resolveShortCode() {
    const QString code = z;
    fetchThen(SystemAddress::lookupAddress(QString::fromUtf8(VendorSite), code),
              [this, code](const FetchResult& lookup) {
                  const auto address = lookup.outcome == FetchResult::Outcome::Page
                                           ? SystemAddress::acceptLookupAnswer(lookup.text)
                                           : std::nullopt;
                  if (!address) {
                      // A failed lookup leaves z as it was and probes nothing. A proxy that
                      // failed is named; any other failure is the lookup's.
                      home = SystemAddress::composeHome(z, m_entry->addressSuffix);
                      const QString folder = m_desktop.programFolder();
                      navigateHome(
                          lookup.outcome == FetchResult::Outcome::Proxy
                              ? SystemAddress::fallbackUrl(folder, home, lookup, code)
                              : SystemAddress::fallbackUrl(
                                    folder, home, SystemAddress::Fallback::LookupFailed, code),
                          true);
                      return;
                  }
                  z = *address;
                  probeHome();
              });
}

void Form1::probeHome() {
    home = SystemAddress::composeHome(z, m_entry->addressSuffix);
    m_offeredCertificate.reset();
    // The browser asks for the page while the probe does; the user sees it only if the probe
    // finds the system.
    if (!m_handedToPage) {
        WebBrowser1->setSystemEntry(QUrl(home));
        WebBrowser1->NavigateWithheld(QUrl(home));
    }
    fetchThen(home, [this](const FetchResult& probe) {
        const SystemAddress::Fallback why = SystemAddress::judgeProbe(probe);
        if (why == SystemAddress::Fallback::None) {
            navigateHome({});
            return;
        }
        navigateHome(probeFallback(probe), RecoveryRules::retries(why));
    });
}

QUrl Form1::probeFallback(const FetchResult& probe) {
    if (probe.outcome == FetchResult::Outcome::Certificate) {
        const auto [host, port] = certificatePlace(probe.url);
        m_offeredCertificate = TrustedCertificate{host, port, probe.certificate.certificate.sha256};
    }
    m_offeredPage = SystemAddress::fallbackUrl(m_desktop.programFolder(), home, probe);
    return m_offeredPage;
}

void Form1::navigateHome(const QUrl& fallback, bool retries) {
    const bool found = fallback.isEmpty();
    if (found)
        WebBrowser1->allowNotificationsFrom(QUrl(home));
    if (m_handedToPage) {
        // The page that asked for this window loads its own address in it.
        m_handedToPage = false;
        Q_EMIT startupFinished();
    } else if (found) {
        WebBrowser1->release();
        showBrowser();
    } else {
        // The loading view stays until the fallback page has replaced whatever was loading.
        m_fallbackActions->expect(fallback);
        WebBrowser1->replaceWithheld(fallback);
        if (retries) {
            m_recovery->waitForSystem();
            m_fallbackActions->showRetry(m_recovery->nextRetry(), m_recovery->secondsToNextRetry());
        }
    }
}

SystemCheck::Input Form1::checkInput() const {
    SystemCheck::Input input;
    input.folders = addressFolders();
    input.addressFile = m_entry->addressFile;
    input.addressSuffix = m_entry->addressSuffix;
    input.vendorSite = QString::fromUtf8(VendorSite);
    input.z = z;
    input.trusted = trustedCertificates();
    return input;
}

void Form1::takeCheck(const SystemCheck::Result& result) {
    pathZ = result.pathZ;
    z = result.z;
    home = result.home;
}

void Form1::retryFailed(const SystemCheck::Result& result) {
    takeCheck(result);
    if (m_fallbackActions->showsFallback()) {
        // A new reason is a new page; the same one only hears of the next retry.
        const QUrl fallback = SystemCheck::fallbackUrl(m_desktop.programFolder(), result);
        if (fallback != m_fallbackActions->expected()) {
            m_fallbackActions->expect(fallback);
            WebBrowser1->Navigate(fallback);
        }
    }
    m_fallbackActions->showRetry(m_recovery->nextRetry(), m_recovery->secondsToNextRetry());
}

void Form1::systemBack(const SystemCheck::Result& result, const QUrl& url) {
    takeCheck(result);
    m_fallbackActions->expect({});
    m_fallbackActions->showRetry(0, 0);
    WebBrowser1->setSystemEntry(QUrl(home));
    WebBrowser1->allowNotificationsFrom(QUrl(home));
    // A plain GET of the address, whatever sent the user there.
    WebBrowser1->Navigate(url);
}

void Form1::retryNeedsUser(const SystemCheck::Result& result) {
    takeCheck(result);
    m_fallbackActions->showRetry(0, 0);
    const QUrl fallback = result.failure.outcome == FetchResult::Outcome::Certificate
                              ? probeFallback(result.failure)
                              : SystemCheck::fallbackUrl(m_desktop.programFolder(), result);
    m_fallbackActions->expect(fallback);
    WebBrowser1->Navigate(fallback);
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
        m_recovery->waitForPage(load.url());
        return;
    }
    // Any other page that loaded, or failed for a reason of its own, ends the waiting; the
    // fallback page itself is the waiting.
    if (!m_fallbackActions->showsFallback())
        m_recovery->stop();
}

QList<TrustedCertificate> Form1::trustedCertificates() const {
    if (!m_entry)
        return {};
    return TrustedCertificates(m_desktop.userConfigFolder()).forSystem(m_entry->addressFile);
}

void Form1::trustOfferedCertificate(const QByteArray& shownFingerprint) {
    if (!m_loaded || !m_offeredCertificate)
        return;
    if (shownFingerprint != m_offeredCertificate->sha256) {
        // An older page (Alt+Left), or a server that changed its certificate since: the user
        // sees the certificate there is now before anything is trusted.
        m_fallbackActions->expect(m_offeredPage);
        WebBrowser1->Navigate(m_offeredPage);
        return;
    }
    QString setAside;
    const QString error = TrustedCertificates(m_desktop.userConfigFolder())
                              .trust(m_entry->addressFile, *m_offeredCertificate, &setAside);
    if (!error.isEmpty()) {
        m_desktop.messageBox(this, error + QStringLiteral("\r\r证书没有保存，仍未信任。"),
                             Buttons::Ok, BoxIcon::Information, QStringLiteral("信任证书"));
        return;
    }
    if (!setAside.isEmpty())
        m_desktop.messageBox(
            this,
            QStringLiteral("保存信任的证书的文件已损坏，无法读取，已改名保留为：\r%1\r\r"
                           "此前为各系统信任的证书因此不再有效，需要在各系统的证书页面上重新信任。")
                .arg(QDir::toNativeSeparators(setAside)),
            Buttons::Ok, BoxIcon::Information, QStringLiteral("信任证书"));
    m_offeredCertificate.reset();
    m_fallbackActions->expect({});
    // Late answers of the earlier start-up are dropped; the browser waits behind the loading
    // view again until the probe has spoken.
    ++m_generation;
    if (!m_loadingView)
        showLoadingView();
    probeHome();
}

void Form1::showLoadingView() {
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

void Form1::fetchThen(const QString& url, std::function<void(const FetchResult&)> apply) {
    const int generation = m_generation;
    auto* watcher = new QFutureWatcher<FetchResult>(this);
    connect(watcher, &QFutureWatcher<FetchResult>::finished, this,
            [this, watcher, generation, apply] {
                watcher->deleteLater();
                if (generation == m_generation && m_loaded)
                    apply(watcher->result());
            });
    FetchOptions options;
    options.trusted = trustedCertificates();
    watcher->setFuture(QtConcurrent::run(fetchPool(), m_fetch, url, options));
}

void Form1::teardown() {
    ++m_generation;
    m_recovery->stop();
    m_loaded = false;
    m_handedToPage = false;
    if (QWidget* shown = takeCentralWidget(); shown && shown != WebBrowser1)
        shown->deleteLater();
    m_loadingView = nullptr;
    if (WebBrowser1)
        WebBrowser1->deleteLater();
    WebBrowser1 = nullptr;
    m_badge.reset();
    m_tray->remove();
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
    goToTray();
    return false;
}

void Form1::goToTray() {
    setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
    if (!m_desktop.hasNotificationArea()) {
        // Without a notification area the taskbar is the only way back.
        showMinimized();
        return;
    }
    TrayData = trayRecord();
    m_tray->show(TrayData.icon, TrayData.tip, m_trayMenu);
    hide();
}

NotifyIconRecord Form1::trayRecord() const {
    const bool waiting = m_recovery->isWaiting();
    return {TrayIconPicture(windowIcon()).draw({waiting}),
            waiting ? waitingTip() : NotifyIconRecord::fixedTip()};
}

void Form1::showWaitingOnIcon() {
    if (!m_tray->isShown())
        return;
    TrayData = trayRecord();
    m_tray->update(TrayData.icon, TrayData.tip);
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shown or brought back: the user looks at it now.
    m_recovery->retryNow();
}

void Form1::restoreFromTray() {
    setWindowState(Qt::WindowMaximized);
    show();
    raise();
    activateWindow();
    m_tray->remove();
    if (m_badge)
        m_badge->broughtBack();
    // The icon's message went with the icon.
    if (m_trayNotification)
        std::exchange(m_trayNotification, nullptr)->close();
}

QWebEnginePage* Form1::openWindowForPage() {
    auto* window = new Form1(m_desktop, m_key, m_fetch);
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

void Form1::showNotification(PageNotification* notification) {
    const QPointer<PageNotification> page(notification);
    const QString title =
        NotificationLimit::cut(notification->title(), notificationlimits::TitleLength);
    const QString body =
        NotificationLimit::cut(notification->message(), notificationlimits::BodyLength);
    if (m_tray->isShown()) {
        showTrayMessage(title, body, page);
    } else {
        const QPointer<Form1> self(this);
        const auto handle = DesktopNotifier::instance().show(
            title, body,
            [self, page] {
                if (self)
                    self->openFromNotification(page);
            },
            [page] {
                if (page)
                    page->close();
            });
        if (handle != 0)
            connect(notification, &PageNotification::closed, this,
                    [handle] { DesktopNotifier::instance().withdraw(handle); });
    }
    if (isVisible() && !isActiveWindow())
        QApplication::alert(this);
}

void Form1::openFromNotification(const QPointer<PageNotification>& notification) {
    restoreFromTray();
    if (notification) {
        notification->click();
        notification->close();
    }
}

void Form1::fileCommand(int index) {
    switch (index) {
    case 0:
        reload();
        break;
    case 1:
        if (WebBrowser1)
            WebBrowser1->Navigate(QUrl(QString::fromUtf8(VendorSite) + QStringLiteral("/app.asp")));
        break;
    case 2:
        m_desktop.endProcess();
        break;
    default:
        break;
    }
}

void Form1::serverCommand(int index) {
    if (index < 0 || index > 2)
        return;
    const QString answer =
        m_desktop.inputBox(this, serverPrompt(SystemCatalogue::serverMenu()[index].port),
                           QStringLiteral("192.168.0.10"), z);
    if (!answer.isEmpty() && m_entry) {
        const AddressFile::Saved written =
            AddressFile::save(addressFolders(), m_entry->addressFile, answer);
        if (written.ok) {
            pathZ = written.path;
            // A certificate trusted for the old address is no word about a new one.
            if (answer != z)
                TrustedCertificates(m_desktop.userConfigFolder()).forget(m_entry->addressFile);
        } else {
            // Keep the window as it is, so that nothing the user typed is lost with a reload.
            m_desktop.messageBox(this,
                                 written.error + QStringLiteral("\r\r地址没有保存，窗口保持原样。"),
                                 Buttons::Ok, BoxIcon::Information, QStringLiteral("服务器设置"));
            return;
        }
    }
    reload();
}

AddressFile::Folders Form1::addressFolders() const {
    return {m_desktop.programFolder(), m_desktop.userConfigFolder()};
}

void Form1::networkCommand(int index) {
    if (index == 0)
        m_desktop.openUrl(QUrl(QString::fromUtf8(VendorSite) + QStringLiteral("/mysoft/")));
    else if (index == 1)
        m_desktop.openUrl(QUrl(QString::fromUtf8(VendorDirectorySite)));
}

void Form1::aboutCommand() {
    m_desktop.messageBox(this,
                         QStringLiteral("W4、LB与财管系统由Kelvra软件开发，版权归Kelvra软件所有。"),
                         Buttons::Ok, BoxIcon::Information, QStringLiteral("W4系统"));
}

void Form1::reportDownloadInTray(Download* download) {
    if (!m_tray->isShown())
        return;
    switch (download->state()) {
    case Download::State::Done:
        showTrayMessage(QStringLiteral("下载完成"),
                        QStringLiteral("已下载到 ") + QDir::toNativeSeparators(download->path()),
                        nullptr);
        break;
    case Download::State::Failed:
        showTrayMessage(QStringLiteral("下载失败"),
                        download->fileName() + QStringLiteral("：") + download->failure(), nullptr);
        break;
    case Download::State::Cancelled:
    case Download::State::Running:
        break;
    }
}

void Form1::showTrayMessage(const QString& title, const QString& body,
                            PageNotification* notification) {
    // The icon shows one message at a time: the one it replaces can no longer be clicked.
    if (m_trayNotification)
        m_trayNotification->close();
    m_trayNotification = notification;
    m_tray->showMessage(title, body);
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
