#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

class QPrinter;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace tolvane {

class Desktop;

// The page of a client window's browser. Page dialogs (alert, confirm, prompt) go through
// the desktop services; a request for a new window asks the handler for the page to load in.
class BrowserPage final : public QWebEnginePage {
    Q_OBJECT

public:
    BrowserPage(Desktop& desktop, QWebEngineProfile* profile, QObject* parent);

    using NewWindowHandler = std::function<QWebEnginePage*()>;
    void setNewWindowHandler(NewWindowHandler handler) { m_newWindow = std::move(handler); }

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override;

private:
    Desktop& m_desktop;
    NewWindowHandler m_newWindow;
};

// The embedded browser of a client window: navigation, the silent switch, the resizable
// flag, and the two requests a page can make of its window (a new window, closing it).
class BrowserControl final : public QWebEngineView {
    Q_OBJECT

public:
    BrowserControl(Desktop& desktop, QWidget* parent);
    ~BrowserControl() override;

    void Navigate(const QUrl& url);
    QUrl lastNavigation() const { return m_lastNavigation; }

    // Silent: the browser asks nothing of its own (certificates, downloads, errors). Page
    // dialogs still reach the user.
    void setSilent(bool silent) { m_silent = silent; }
    bool silent() const { return m_silent; }
    void setResizable(bool resizable) { m_resizable = resizable; }
    bool resizable() const { return m_resizable; }

    // The page object a new-window request is answered with.
    BrowserPage* automationObject() const { return m_page; }
    void setNewWindowHandler(BrowserPage::NewWindowHandler handler);

    // All client windows share one persistent profile, so logins last across windows and
    // restarts, and downloads are saved without a question.
    static QWebEngineProfile* sharedProfile();
    // Deletes every browser with its page, then the shared profile, so that the engine writes
    // cookies, storage and cache to disk when the application object goes. For the end of
    // the program: no browser can be made afterwards.
    static void shutDownAll();

Q_SIGNALS:
    // A page script closed its window.
    void WindowClosing();
    // A download finished (or failed): the text says where the file went.
    void downloadReported(const QString& message);

private:
    void print();

    Desktop& m_desktop;
    BrowserPage* m_page = nullptr;
    std::unique_ptr<QPrinter> m_printer; // while a page is being printed
    QUrl m_lastNavigation;
    bool m_silent = false;
    bool m_resizable = false;
};

} // namespace tolvane
