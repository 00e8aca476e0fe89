#pragma once

#include "client/AddressFile.h"
#include "client/NotifyIconRecord.h"
#include "client/SystemAddress.h"
#include "client/SystemCheck.h"
#include "core/SystemCatalogue.h"
#include "net/PageFetch.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace tolvane {

class BrowserControl;
class Download;
class Desktop;
class DownloadBar;
class DownloadManager;
class FallbackActions;
class PageNotification;
class SystemRecovery;
class TrayIcon;
class WindowBadge;

// A system client window: shows one system of the catalogue in its browser.
//
// Loading runs the start-up: the census of running copies, caption and icon, the address
// file, the lookup of a short code and the probe of the system's address. The fetches run off
// the user-interface thread; their results are applied in order, and a result that arrives
// after the window was reloaded or closed is dropped. The browser loads the system's address
// while the probe runs, hidden and withheld behind a loading view, and is shown once the probe
// says the system is there; otherwise that load is dropped for the fallback page. Unloading always
// asks first: Yes unloads the window, No sends it to the notification area. A window on the
// fallback page, or on the engine's error page for a page of its system, comes back by itself
// once its system is there again (see SystemRecovery), in the notification area too.
class Form1 final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY(Form1)

public:
    using Fetcher = std::function<FetchResult(const QString&, const FetchOptions&)>;

    // `systemKey` is the launcher's choice when the window is created; the window keeps it.
    Form1(Desktop& desktop, const QString& systemKey, Fetcher fetch = {});
    ~Form1() override;

    // Loads the window if it is not loaded, and shows it maximised.
    void open();
    // Loads the window straight into the notification area without ever showing it; its page
    // loads and receives there as in a window the user sent there. Where the desktop has no
    // notification area, the window is minimised on the taskbar instead.
    void openInTray();
    // Asks to unload the window; true when it was unloaded.
    bool unload();
    // Unloads the window, then shows it again: loaded afresh after Yes, visible and minimised
    // with its notification icon after No.
    void reload();
    // Brings the window back from the notification area, as a double click on its icon does:
    // maximised, on top, and the icon gone.
    void restoreFromTray();

    bool isLoaded() const { return m_loaded; }
    bool isInTray() const;
    const QString& systemKey() const { return m_key; }
    WindowIcon currentIcon() const { return m_icon; }
    SystemRecovery* recovery() const { return m_recovery; }
    TrayIcon* trayIcon() const { return m_tray; }
    // The window's unread count; null while the window is unloaded.
    WindowBadge* badge() const { return m_badge.get(); }

    // The menu commands, by item index.
    void fileCommand(int index);
    void serverCommand(int index);
    void networkCommand(int index);
    void aboutCommand();

    QAction* fileItem(int index) const { return m_fileItems.at(index); }
    QAction* serverItem(int index) const { return m_serverItems.at(index); }
    QAction* networkItem(int index) const { return m_networkItems.at(index); }
    QAction* aboutItem() const { return m_aboutItem; }
    QAction* checkUpdatesItem() const { return m_checkUpdatesItem; }
    // The window's downloads, kept across reloads, and their rows in the status bar.
    DownloadManager* downloads() const { return m_downloads; }
    DownloadBar* downloadBar() const { return m_downloadBar; }

    // The window's state, kept across reloads.
    QString z;
    QString home;
    QString pathZ;
    NotifyIconRecord TrayData;
    BrowserControl* WebBrowser1 = nullptr; // null while the window is unloaded

Q_SIGNALS:
    // The start-up has ended: the window shows the system (loaded or still loading) or the
    // fallback page.
    void startupFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool load();
    void teardown();
    void buildMenus();
    void resolveShortCode();
    void probeHome();
    // Shows the system, or the fallback page when one is given; a fallback for a reason that
    // passes by itself (`retries`) is left again once the system is back.
    void navigateHome(const QUrl& fallback, bool retries = false);
    // The probe's failure: its fallback page, and the certificate the user may trust.
    QUrl probeFallback(const FetchResult& probe);
    // The loading view in the browser's place, while the start-up asks the server.
    void showLoadingView();
    void showBrowser();
    void fetchThen(const QString& url, std::function<void(const FetchResult&)> apply);
    // The certificates the user trusted for this window's system.
    QList<TrustedCertificate> trustedCertificates() const;
    // The fallback page's "信任此证书并打开" for the certificate the page showed: trusts it
    // when it is the one the last probe was refused, then runs the probe again behind the
    // loading view; else shows the last probe's page again.
    void trustOfferedCertificate(const QByteArray& shownFingerprint);
    // What a retry of the start-up's check needs.
    SystemCheck::Input checkInput() const;
    // A retry's outcome: the window's address is what the check read and looked up.
    void takeCheck(const SystemCheck::Result& result);
    void retryFailed(const SystemCheck::Result& result);
    void systemBack(const SystemCheck::Result& result, const QUrl& url);
    // A retry met what waits for the user: the fallback page says so.
    void retryNeedsUser(const SystemCheck::Result& result);
    // A top-level load of the page ended.
    void pageLoadChanged(const QWebEngineLoadingInfo& load);
    // The icon's picture and tip, greyed and saying so while the window waits for its system.
    NotifyIconRecord trayRecord() const;
    void showWaitingOnIcon();
    // A short note in the status bar, such as a page's window that was refused.
    void showNote(const QString& text);
    bool confirmUnload();
    void goToTray();
    QWebEnginePage* openWindowForPage();
    // A download of a window in the notification area says next to the icon how it ended.
    void reportDownloadInTray(Download* download);
    // A message next to the icon; a click on it brings the window back and, when the message is
    // a page's `notification`, the page hears of the click.
    void showTrayMessage(const QString& title, const QString& body, PageNotification* notification);
    AddressFile::Folders addressFolders() const;
    // A page's notification: next to the icon while the window is in the notification area,
    // else on the desktop; a click on it brings the window back as a double click on the icon.
    void showNotification(PageNotification* notification);
    // A click on a notification: the window comes back as from its icon, and the page hears of it.
    void openFromNotification(const QPointer<PageNotification>& notification);

    Desktop& m_desktop;
    const QString m_key;
    Fetcher m_fetch;
    const CatalogueEntry* m_entry = nullptr;
    WindowIcon m_icon = WindowIcon::Own;
    bool m_loaded = false;
    bool m_reloading = false;
    bool m_handedToPage = false; // opened for a page's new-window request: the page decides
    int m_generation = 0;        // grows at every load and unload; late results are dropped
    // Shown instead of the browser while the start-up asks the server.
    QWidget* m_loadingView = nullptr;
    FallbackActions* m_fallbackActions = nullptr;
    // The certificate the last probe was refused, at its place, which the user may trust.
    std::optional<TrustedCertificate> m_offeredCertificate;
    SystemRecovery* m_recovery = nullptr;
    QUrl m_offeredPage; // the fallback page that shows it
    TrayIcon* m_tray = nullptr;
    std::unique_ptr<WindowBadge> m_badge;
    QMenu* m_trayMenu = nullptr;
    QPointer<PageNotification> m_trayNotification; // the last one shown next to the icon
    std::array<QAction*, 3> m_fileItems{};
    std::array<QAction*, 3> m_serverItems{};
    std::array<QAction*, 2> m_networkItems{};
    QAction* m_aboutItem = nullptr;
    QAction* m_checkUpdatesItem = nullptr;
    DownloadManager* m_downloads = nullptr;
    DownloadBar* m_downloadBar = nullptr;
};

} // namespace tolvane
