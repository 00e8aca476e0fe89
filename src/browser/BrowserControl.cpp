#include "browser/BrowserControl.h"

#include "core/LogAreas.h"

#include "browser/IeBridge.h"
#include "browser/NotificationBridge.h"
#include "browser/PageNotification.h"
#include "browser/PagePrinter.h"
#include "browser/RunSoon.h"
#include "browser/ScriptsAfterCrash.h"
#include "platform/desktop/Desktop.h"

#include <QAuthenticator>
#include <QLoggingCategory>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineNotification>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <utility>

namespace tolvane {
namespace {

QString dialogTitle(const QUrl& origin) {
    return origin.host().isEmpty() ? QString() : origin.host();
}

// Every browser alive, oldest first: notifications are profile-wide and find their window here.
QList<BrowserControl*>& liveBrowsers() {
    static QList<BrowserControl*> browsers;
    return browsers;
}

QWebEngineProfile* g_sharedProfile = nullptr;

constexpr char WindowGuardMessage[] = "tolvane: a frame of another origin may not open a window";

// Put into every frame before its own scripts run. In a frame whose origin is not its page's,
// window.open answers as a popup blocker does (null) unless the user has just clicked or typed.
constexpr char WindowGuardScript[] = R"JS((function () {
  if (window === window.top) return;
  try { if (window.top.location.origin === window.location.origin) return; } catch (e) {}
  var open = window.open;
  window.open = function () {
    if (navigator.userActivation && navigator.userActivation.isActive)
      return open.apply(this, arguments);
    console.warn("tolvane: a frame of another origin may not open a window");
    return null;
  };
})();)JS";

} // namespace

BrowserPage::BrowserPage(Desktop& desktop, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), m_desktop(desktop) {
    // A server that asks who the user is (HTTP authentication) gets a login box.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl& url, QAuthenticator* login) {
                if (refuseWhileWithheld()) {
                    *login = QAuthenticator();
                    return;
                }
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
    // Notifications are the window's own system's business; other features stay unanswered
    // as before.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                if (feature != Notifications)
                    return;
                // A page held back until its system is found asks again once it is shown.
                const bool allowed = !refuseWhileWithheld() && allowsNotificationsFrom(origin);
                setFeaturePermission(origin, feature,
                                     allowed ? PermissionGrantedByUser : PermissionDeniedByUser);
            });
    // Where the load of the system's address ended is where it led.
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& load) {
        if (load.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            serveNotifications(m_notificationOrigins.loadEnded(
                load.url(), load.status() == QWebEngineLoadingInfo::LoadSucceededStatus));
    });
    // The engine asks for the new window right after it has said whether the user asked for it.
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                m_lastRequestByUser = request.isUserInitiated();
            });
    // A frame of another origin than its page opens no window without the user's gesture.
    QWebEngineScript guard;
    guard.setName(QStringLiteral("tolvane-window-guard"));
    guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
    guard.setWorldId(QWebEngineScript::MainWorld);
    guard.setRunsOnSubFrames(true);
    guard.setSourceCode(QString::fromLatin1(WindowGuardScript));
    scripts().insert(guard);
    // Where the engine offers no notifications, the bridge does, asking before every call
    // whether the page shown may notify; the window presents them as the engine's.
    m_bridge = new NotificationBridge(
        this, [this] { return servesBridgesNow(); },
        [this](PageNotification* notification) { Q_EMIT bridgeNotificationArrived(notification); },
        [this](const Badge& badge) { Q_EMIT badgeSet(badge); });
    // Pages made for IE: the same pages, asked the same at every call; a dialog opens within the
    // limits of the windows a page may open.
    m_ieBridge = new IeBridge(
        this, [this] { return servesBridgesNow(); },
        [this](bool byUser) { return windowRefusal(byUser); });
    connect(m_ieBridge, &IeBridge::dialogRefused, this, &BrowserPage::windowRefused);
    new ScriptsAfterCrash(this,
                          [this](const QUrl& url) { return m_notificationOrigins.serves(url); });
}

void BrowserPage::allowNotificationsFrom(const QUrl& address) {
    serveNotifications(m_notificationOrigins.allow(address));
}

bool BrowserPage::allowsNotificationsFrom(const QUrl& origin) const {
    return m_notificationOrigins.allows(origin);
}

void BrowserPage::setSystemEntry(const QUrl& entry) {
    serveNotifications(m_notificationOrigins.setSystemEntry(entry));
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The engine asks about a redirect before it loads the page there, so the bridge's scripts
    // are in place for that page.
    if (isMainFrame)
        serveNotifications(m_notificationOrigins.navigated(
            url, type == NavigationTypeRedirect ? NotificationOrigins::Navigation::Redirect
                 : type == NavigationTypeTyped  ? NotificationOrigins::Navigation::Program
                                                : NotificationOrigins::Navigation::Other));
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void BrowserPage::serveNotifications(bool changed) {
    if (!changed)
        return;
    m_bridge->serve(m_notificationOrigins.served(), m_notificationOrigins.allowed());
    m_ieBridge->serve(m_notificationOrigins.served());
}

void BrowserPage::setWithheld(bool withheld) {
    m_withheld = withheld;
    m_askedWhileWithheld = false;
    setAudioMuted(withheld);
}

bool BrowserPage::refuseWhileWithheld() {
    if (m_withheld)
        m_askedWhileWithheld = true;
    return m_withheld;
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType) {
    if (refuseWhileWithheld())
        return nullptr;
    if (const auto refused = windowRefusal(std::exchange(m_lastRequestByUser, false))) {
        qCInfo(log::limits, "window from %s refused: %s",
               qUtf8Printable(log::safeAddress(url().toString())), qUtf8Printable(*refused));
        Q_EMIT windowRefused(*refused);
        return nullptr;
    }
    return m_newWindow ? m_newWindow() : nullptr;
}

bool BrowserPage::servesBridgesNow() {
    return !refuseWhileWithheld() && allowsNotificationsFrom(url());
}

std::optional<QString> BrowserPage::windowRefusal(bool byUser) {
    return m_windowLimit.refusal({byUser, false, m_systemWindows ? m_systemWindows() : 0});
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                           int, const QString&) {
    // The frame guard's word that it refused a window (see WindowGuardScript); a page that
    // writes the same only puts the same text in the status bar.
    if (message == QLatin1String(WindowGuardMessage))
        if (const auto refused = m_windowLimit.refusal({false, true, 0})) {
            qCInfo(log::limits, "window from a frame of %s refused: %s",
                   qUtf8Printable(log::safeAddress(url().toString())), qUtf8Printable(*refused));
            Q_EMIT windowRefused(*refused);
        }
}

void BrowserPage::javaScriptAlert(const QUrl& origin, const QString& message) {
    if (refuseWhileWithheld())
        return;
    m_desktop.messageBox(QWebEngineView::forPage(this), message, Buttons::Ok, BoxIcon::None,
                         dialogTitle(origin));
}

bool BrowserPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
    if (refuseWhileWithheld())
        return false;
    return m_desktop.messageBox(QWebEngineView::forPage(this), message, Buttons::YesNo,
                                BoxIcon::None, dialogTitle(origin)) == Answer::Yes;
}

bool BrowserPage::javaScriptPrompt(const QUrl& origin, const QString& message,
                                   const QString& defaultValue, QString* result) {
    if (refuseWhileWithheld())
        return false;
    *result = m_desktop.inputBox(QWebEngineView::forPage(this), message, dialogTitle(origin),
                                 defaultValue);
    return !result->isEmpty();
}

BrowserControl::BrowserControl(Desktop& desktop, QWidget* parent)
    : QWebEngineView(parent), m_desktop(desktop),
      m_page(new BrowserPage(desktop, sharedProfile(), this)) {
    setPage(m_page);
    liveBrowsers().append(this);
    connect(m_page, &BrowserPage::bridgeNotificationArrived, this, &BrowserControl::present);
    connect(m_page, &BrowserPage::badgeSet, this, &BrowserControl::badgeSet);
    connect(m_page, &QWebEnginePage::loadStarted, this, &BrowserControl::pageLeft);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &BrowserControl::pageLeft);
    connect(m_page, &BrowserPage::windowRefused, this, &BrowserControl::windowRefused);
    connect(m_page->ieBridge(), &IeBridge::dialogRequested, this, &BrowserControl::dialogRequested);
    m_page->setSystemWindows([this] {
        if (m_system.isEmpty())
            return 0;
        return static_cast<int>(std::count_if(
            liveBrowsers().cbegin(), liveBrowsers().cend(),
            [this](const BrowserControl* browser) { return browser->m_system == m_system; }));
    });
    // The preview waits for the engine to draw the pages; see runSoon.
    connect(m_page, &QWebEnginePage::printRequested, this,
            [this] { runSoon(this, [this] { printPage(); }); });
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, [this] {
        if (!m_page->refuseWhileWithheld())
            Q_EMIT WindowClosing();
    });
    connect(sharedProfile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* download) {
                if (download->page() != m_page || takePdfCopy(download))
                    return;
                if (m_page->refuseWhileWithheld()) {
                    download->cancel();
                    return;
                }
                Q_EMIT downloadRequested(download);
            });
}

BrowserControl::~BrowserControl() {
    liveBrowsers().removeOne(this);
}

BrowserControl* BrowserControl::notificationTarget(const QUrl& origin) {
    // The window showing that origin, one hidden in the notification area first (it is the
    // one that had a reason to call); else any window the origin may notify from.
    BrowserControl* showing = nullptr;
    BrowserControl* allowed = nullptr;
    for (BrowserControl* browser : liveBrowsers()) {
        if (!browser->m_page->allowsNotificationsFrom(origin))
            continue;
        if (!allowed)
            allowed = browser;
        if (!NotificationOrigins::sameHostAndPort(browser->m_page->url(), origin))
            continue;
        if (!browser->window()->isVisible())
            return browser;
        if (!showing)
            showing = browser;
    }
    return showing ? showing : allowed;
}

void BrowserControl::present(PageNotification* notification) {
    notification->setParent(this);
    connect(notification, &PageNotification::closed, notification, &QObject::deleteLater);
    if (!m_notificationLimit.admit()) {
        notification->close();
        if (!m_dropReportDue) {
            m_dropReportDue = true;
            QTimer::singleShot(std::chrono::minutes(1), this, [this] {
                m_dropReportDue = false;
                qCWarning(log::notifications,
                          "%d notifications of %s dropped: over %d a second or %d "
                          "a minute",
                          m_notificationLimit.takeDropped(),
                          qUtf8Printable(log::safeAddress(m_page->url().toString())),
                          notificationlimits::PerSecond, notificationlimits::PerMinute);
            });
        }
        return;
    }
    Q_EMIT notificationArrived(notification);
}

void BrowserControl::printPage() {
    if (m_page->refuseWhileWithheld() || m_previewing)
        return;
    // The engine prints the page around its PDF viewer, not the document in it: a PDF is
    // printed from a copy of the file.
    const QPointer<BrowserControl> self(this);
    m_page->runJavaScript(QStringLiteral("document.contentType"), [self](const QVariant& type) {
        if (!self || self->m_previewing)
            return;
        if (type.toString() == QLatin1String("application/pdf")) {
            self->m_previewing = true; // until the copy is there
            self->m_pdfCopy = std::make_shared<QTemporaryDir>();
            self->m_pdfCopyUrl = self->url();
            self->m_page->download(self->m_pdfCopyUrl,
                                   self->m_pdfCopy->filePath(QStringLiteral("document.pdf")));
            return;
        }
        // The preview is modal: it runs from the event loop, not inside the engine's answer.
        runSoon(self, [self] {
            if (self)
                self->previewPrint(
                    [&browser = *self](QPrinter& target) { tolvane::printPage(browser, target); });
        });
    });
}

void BrowserControl::previewPrint(const std::function<void(QPrinter&)>& paint) {
    if (m_previewing)
        return;
    m_previewing = true;
    const QPointer<BrowserControl> self(this);
    QPrinter printer(QPrinter::HighResolution);
    // The engine hands each page over as a picture at the printer's resolution: 300 dpi prints
    // sharp, where the 1200 of a high-resolution printer would cost half a gigabyte a page.
    printer.setResolution(300);
    m_desktop.printPreview(window(), printer, [self, paint](QPrinter& target) {
        if (self)
            paint(target);
    });
    if (self)
        m_previewing = false;
}

bool BrowserControl::takePdfCopy(QWebEngineDownloadRequest* download) {
    if (!m_pdfCopy || download->url() != m_pdfCopyUrl)
        return false;
    const std::shared_ptr<QTemporaryDir> folder = std::exchange(m_pdfCopy, nullptr);
    download->setDownloadDirectory(folder->path());
    download->setDownloadFileName(QStringLiteral("document.pdf"));
    const auto ended = [this, download, folder] {
        if (!download->isFinished() &&
            download->state() != QWebEngineDownloadRequest::DownloadInterrupted)
            return;
        disconnect(download, nullptr, this, nullptr);
        m_previewing = false;
        if (download->state() != QWebEngineDownloadRequest::DownloadCompleted)
            return;
        const QString file = folder->filePath(QStringLiteral("document.pdf"));
        // The preview is modal: it runs from the event loop, not inside the engine's signal.
        runSoon(this, [this, file, folder] {
            previewPrint([file](QPrinter& target) { printPdfFile(file, target); });
        });
    };
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, ended);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, ended);
    download->accept();
    return true;
}

void BrowserControl::zoomTo(qreal factor) {
    setZoomFactor(factor);
    Q_EMIT zoomChosen(zoomFactor());
}

void BrowserControl::Navigate(const QUrl& url) {
    m_lastNavigation = url;
    load(url);
}

void BrowserControl::reloadPage() {
    if (!m_reloadHandler || !m_reloadHandler())
        reload();
}

void BrowserControl::allowNotificationsFrom(const QUrl& address) {
    m_page->allowNotificationsFrom(address);
}

void BrowserControl::setSystemEntry(const QUrl& entry) {
    m_page->setSystemEntry(entry);
}

void BrowserControl::NavigateWithheld(const QUrl& url) {
    m_page->setWithheld(true);
    Navigate(url);
}

void BrowserControl::release() {
    if (!m_page->isWithheld())
        return;
    const bool asked = m_page->askedWhileWithheld();
    m_page->setWithheld(false);
    if (asked)
        Navigate(m_lastNavigation);
}

void BrowserControl::replaceWithheld(const QUrl& url) {
    // The dropped page's scripts run until the new page replaces it, so the hold lasts as long.
    // The engine may spell the address differently (escapes, a drive letter), so the page is
    // recognised by its scheme and file name.
    const auto where = [](const QUrl& address) {
        return address.scheme() + QLatin1Char(':') + address.fileName();
    };
    auto* const watch = new QObject(this);
    connect(m_page, &QWebEnginePage::loadingChanged, watch,
            [this, watch, wanted = where(url), where](const QWebEngineLoadingInfo& load) {
                if (where(load.url()) != wanted ||
                    load.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    return;
                QObject::disconnect(m_page, nullptr, watch, nullptr);
                watch->deleteLater();
                m_page->setWithheld(false);
                Q_EMIT withheldPageReplaced();
            });
    if (!m_page->isWithheld())
        m_page->setWithheld(true);
    Navigate(url);
}

void BrowserControl::setNewWindowHandler(BrowserPage::NewWindowHandler handler) {
    m_page->setNewWindowHandler(std::move(handler));
}

QWebEngineProfile* BrowserControl::sharedProfile() {
    if (!g_sharedProfile) {
        // Before the engine starts, which the first profile does.
        IeBridge::registerScheme();
        auto* shared = new QWebEngineProfile(QStringLiteral("Tolvane"));
        shared->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        // Pages are asked for in Chinese first, as a browser on the users' PCs asks.
        shared->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9,en;q=0.8"));
        shared->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        shared->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
        shared->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        // A PDF that a page shows in place (the page itself, a frame, an <embed>) appears in the
        // engine's own viewer with its toolbar, which needs plug-ins on; a PDF sent as an
        // attachment is still downloaded.
        shared->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        shared->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
        // Only origins a window allowed can get here; one whose window has gone is dropped.
        shared->setNotificationPresenter([](std::unique_ptr<QWebEngineNotification> notification) {
            if (BrowserControl* target = notificationTarget(notification->origin()))
                target->present(new EngineNotification(std::move(notification)));
        });
        IeBridge::installOn(shared);
        g_sharedProfile = shared;
    }
    return g_sharedProfile;
}

void BrowserControl::shutDownAll() {
    // A profile must outlive its pages; each browser owns its page.
    while (!liveBrowsers().isEmpty())
        delete liveBrowsers().constFirst();
    delete g_sharedProfile;
    g_sharedProfile = nullptr;
}

} // namespace tolvane
