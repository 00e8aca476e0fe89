#pragma once

#include "browser/DialogRequest.h"
#include "browser/NotificationLimit.h"
#include "browser/NotificationOrigins.h"
#include "browser/WindowOpenLimit.h"
#include "core/UnreadCount.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

class QWebEngineDownloadRequest;
class QPrinter;
class QTemporaryDir;
class QWebEngineProfile;

namespace tolvane {

class Desktop;
class IeBridge;
class NotificationBridge;
class PageNotification;

// The page of a client window's browser. Page dialogs (alert, confirm, prompt) go through
// the desktop services; a request for a new window asks the handler for the page to load in.
class BrowserPage final : public QWebEnginePage {
    Q_OBJECT

public:
    BrowserPage(Desktop& desktop, QWebEngineProfile* profile, QObject* parent);

    using NewWindowHandler = std::function<QWebEnginePage*()>;
    void setNewWindowHandler(NewWindowHandler handler) { m_newWindow = std::move(handler); }
    // How many client windows of this page's system are open now; new windows are asked of
    // the handler only within the limits of WindowOpenLimit.h.
    void setSystemWindows(std::function<int()> count) { m_systemWindows = std::move(count); }

    // Pages from the host and port of `address` may show notifications; pages of any other
    // origin are refused. Nobody is asked either way. Allowing the system's address allows where
    // the browser's load of it led as well.
    void allowNotificationsFrom(const QUrl& address);
    bool allowsNotificationsFrom(const QUrl& origin) const;
    QList<QUrl> notificationOrigins() const { return m_notificationOrigins.allowed(); }
    // The system's address, which the browser is about to load (see NotificationOrigins). Where
    // the engine offers no notifications (plain http), pages of the system get them through the
    // notification bridge.
    void setSystemEntry(const QUrl& entry);
    // A withheld page loads, but nothing of it reaches the user: no dialog, login box, print
    // dialog, download, new window, closing of its window, or sound. What it asks for meanwhile
    // is refused and remembered.
    void setWithheld(bool withheld);
    bool isWithheld() const { return m_withheld; }
    // Whether the page asked for something while it was withheld; true refuses the request.
    bool refuseWhileWithheld();
    bool askedWhileWithheld() const { return m_askedWhileWithheld; }
    // What pages made for IE get from the program (dialogs, the clipboard).
    IeBridge* ieBridge() const { return m_ieBridge; }

Q_SIGNALS:
    // A page showed a notification through the bridge.
    void bridgeNotificationArrived(PageNotification* notification);
    // A page of the window's system set its count through the bridge (none: it cleared it).
    void badgeSet(const tolvane::Badge& badge);
    // A request for a new window or a dialog was refused; the text says why, for the status bar.
    void windowRefused(const QString& why);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;

private:
    // Gives the bridges' scripts to the pages of the origins served now.
    void serveNotifications(bool changed);
    // Whether the page shown may use the bridges now (asked at every call).
    bool servesBridgesNow();
    // Whether a new window may open now (it is counted); else why not.
    std::optional<QString> windowRefusal(bool byUser);

    Desktop& m_desktop;
    NewWindowHandler m_newWindow;
    std::function<int()> m_systemWindows;
    WindowOpenLimit m_windowLimit;
    bool m_lastRequestByUser = false; // the new-window request being answered came from a gesture
    NotificationOrigins m_notificationOrigins;
    NotificationBridge* m_bridge = nullptr;
    IeBridge* m_ieBridge = nullptr;
    bool m_withheld = false;
    bool m_askedWhileWithheld = false;
};

// The embedded browser of a client window: navigation, the silent switch, the resizable
// flag, and the two requests a page can make of its window (a new window, closing it).
class BrowserControl final : public QWebEngineView {
    Q_OBJECT

public:
    BrowserControl(Desktop& desktop, QWidget* parent);
    ~BrowserControl() override;

    void Navigate(const QUrl& url);
    // The reload keys: the handler's turn first (true when it took the key), else a reload.
    void reloadPage();
    void setReloadHandler(std::function<bool()> handler) { m_reloadHandler = std::move(handler); }
    QUrl lastNavigation() const { return m_lastNavigation; }

    // Starts loading `url` while the page stays withheld (see BrowserPage::setWithheld), for a
    // caller that decides later whether the user may see it.
    void NavigateWithheld(const QUrl& url);
    // The page may reach the user. A page that asked for something while withheld (a dialog,
    // a download, a window) is loaded again, so that it can ask the user this time.
    void release();
    // The withheld page (if any) is dropped for `url`; the hold ends once `url` has loaded,
    // with withheldPageReplaced().
    void replaceWithheld(const QUrl& url);
    bool isWithheld() const { return m_page->isWithheld(); }

    // Silent: the browser asks nothing of its own (certificates, downloads, errors). Page
    // dialogs still reach the user.
    void setSilent(bool silent) { m_silent = silent; }
    bool silent() const { return m_silent; }
    void setResizable(bool resizable) { m_resizable = resizable; }
    // The system whose client window this is: windows of one system are counted together.
    void setSystem(const QString& key) { m_system = key; }
    const QString& system() const { return m_system; }
    bool resizable() const { return m_resizable; }

    // The page object a new-window request is answered with.
    BrowserPage* automationObject() const { return m_page; }
    void setNewWindowHandler(BrowserPage::NewWindowHandler handler);
    void allowNotificationsFrom(const QUrl& address);
    void setSystemEntry(const QUrl& entry);

    // The print preview of the page, from which the user prints; nothing for a withheld page.
    void printPage();
    // The zoom the user chose (see zoomChosen).
    void zoomTo(qreal factor);

    // All client windows share one persistent profile, so logins last across windows and
    // restarts.
    static QWebEngineProfile* sharedProfile();
    // Deletes every browser with its page, then the shared profile, so that the engine writes
    // cookies, storage and cache to disk when the application object goes. For the end of
    // the program: no browser can be made afterwards.
    static void shutDownAll();

Q_SIGNALS:
    // A page script closed its window.
    void WindowClosing();
    // A page of this browser asks to download a file. A download that no receiver accepts
    // while the signal is delivered is dropped.
    void downloadRequested(QWebEngineDownloadRequest* download);
    // A page asked for a new window and was refused; the text says why, for the status bar.
    void windowRefused(const QString& why);
    // A page of this browser shows a notification, within the window's limits (see
    // NotificationLimit.h; the page hears of those dropped as closed at once). The browser
    // owns it until the page or the user closes it, or the browser goes.
    void notificationArrived(PageNotification* notification);
    // The page that replaced a withheld one has loaded; nothing of the old one is left.
    void withheldPageReplaced();
    // The user chose this zoom.
    void zoomChosen(qreal factor);
    // A page of the window's system set its count (Badge::none(): it cleared it).
    void badgeSet(const tolvane::Badge& badge);
    // The page shown went: another document's load started, or its renderer ended. A count it
    // set goes with it.
    void pageLeft();
    // A page asked for a dialog (see IeBridge::dialogRequested).
    void dialogRequested(tolvane::DialogRequest* request);

private:
    void present(PageNotification* notification);
    // The print preview, whose pages `paint` draws.
    void previewPrint(const std::function<void(QPrinter&)>& paint);
    // The copy of the PDF shown, asked for to print it; true when `download` is that copy.
    bool takePdfCopy(QWebEngineDownloadRequest* download);
    static BrowserControl* notificationTarget(const QUrl& origin);

    Desktop& m_desktop;
    BrowserPage* m_page = nullptr;
    bool m_previewing = false;                // one print preview at a time
    std::shared_ptr<QTemporaryDir> m_pdfCopy; // where the PDF to print is copied to
    QUrl m_pdfCopyUrl;
    NotificationLimit m_notificationLimit;
    bool m_dropReportDue = false; // the notifications dropped are logged once a minute at most
    QUrl m_lastNavigation;
    std::function<bool()> m_reloadHandler;
    bool m_silent = false;
    bool m_resizable = false;
    QString m_system;
};

} // namespace tolvane
