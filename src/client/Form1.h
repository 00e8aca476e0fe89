#pragma once

#include "client/NotifyIconRecord.h"
#include "client/SystemStartup.h"
#include "core/SystemCatalogue.h"
#include "platform/desktop/ActivationToken.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace tolvane {

class BrowserControl;
class ClientMenus;
class Desktop;
class DownloadBar;
class DownloadManager;
class FallbackActions;
class SystemRecovery;
class TrayIcon;
class TrayPresence;
class WindowBadge;

// A system client window: shows one system of the catalogue in its browser.
//
// Loading takes the census of running copies, caption and icon, a browser, and runs the
// start-up (SystemStartup): the address file, the lookup of a short code and the probe of the
// system's address. The browser loads the system's address while the probe runs, hidden and
// withheld behind a loading view, and is shown once the probe says the system is there;
// otherwise that load is dropped for the fallback page. Unloading always asks first: Yes
// unloads the window, No sends it to the notification area (TrayPresence). A window on the
// fallback page, or on the engine's error page for a page of its system, comes back by itself
// once its system is there again (see SystemRecovery), in the notification area too. The menus
// and their commands are ClientMenus.
class Form1 final : public QMainWindow, private StartupWindow {
    Q_OBJECT
    Q_DISABLE_COPY(Form1)

public:
    using Fetcher = SystemStartup::Fetcher;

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
    // maximised, on top, focused with `token` (the one the desktop handed over for it), and the
    // icon gone.
    void restoreFromTray(const ActivationToken& token = {});

    bool isLoaded() const { return m_loaded; }
    bool isInTray() const;
    const QString& systemKey() const { return m_key; }
    WindowIcon currentIcon() const { return m_icon; }
    SystemStartup* startup() const { return m_startup; }
    SystemRecovery* recovery() const;
    TrayIcon* trayIcon() const;
    // The window's unread count; null while the window is unloaded.
    WindowBadge* badge() const { return m_badge.get(); }

    // The menu commands, by item index.
    void fileCommand(int index);
    void serverCommand(int index);
    void networkCommand(int index);
    void aboutCommand();

    QAction* fileItem(int index) const;
    QAction* serverItem(int index) const;
    QAction* networkItem(int index) const;
    QAction* aboutItem() const;
    QAction* checkUpdatesItem() const;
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
    // The browser, with everything a client window's browser has.
    void hostBrowser();
    void teardown();
    bool confirmUnload();
    // A top-level load of the page ended.
    void pageLoadChanged(const QWebEngineLoadingInfo& load);
    // The loading view in the browser's place, while the start-up asks the server.
    void swapInLoadingView();
    void showBrowser();
    QWebEnginePage* openWindowForPage();
    // A short note in the status bar, such as a page's window that was refused.
    void showNote(const QString& text);

    // What the start-up shows in the window.
    void loadWithheld(const QUrl& home) override;
    void showSystem(const QUrl& home) override;
    bool showFallback(const QUrl& page) override;
    void navigateToFallback(const QUrl& page) override;
    void loadRecovered(const QUrl& home, const QUrl& url) override;
    QUrl expectedFallback() const override;
    bool showsFallback() const override;
    void showRetry(int retry, int seconds) override;
    void showLoadingView() override;

    Desktop& m_desktop;
    const QString m_key;
    WindowIcon m_icon = WindowIcon::Own;
    bool m_loaded = false;
    bool m_reloading = false;
    bool m_handedToPage = false; // opened for a page's new-window request: the page decides
    // Shown instead of the browser while the start-up asks the server.
    QWidget* m_loadingView = nullptr;
    FallbackActions* m_fallbackActions = nullptr;
    SystemStartup* m_startup = nullptr;
    ClientMenus* m_menus = nullptr;
    TrayPresence* m_presence = nullptr;
    std::unique_ptr<WindowBadge> m_badge;
    DownloadManager* m_downloads = nullptr;
    DownloadBar* m_downloadBar = nullptr;
};

} // namespace tolvane
