#pragma once

#include "browser/CertificateGate.h"

#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QWebEngineDownloadRequest;

namespace tolvane {

class BrowserControl;
class Desktop;
class DialogRequest;
struct DialogFeatures;

// A page's dialog (showModalDialog, showModelessDialog): a window over its opener's window,
// modal to it when the page asked for a modal one, sized and placed as the page asked, showing
// the dialog's page with the system's login. The page's close() ends it with its returnValue,
// the title bar's close button with none; either way the opener's script goes on. Its page may
// open a dialog of its own over it. The dialog closes when its opener's page goes.
class PageDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(PageDialog)

public:
    // What a dialog takes from the client window it belongs to.
    struct Context {
        Desktop* desktop = nullptr;
        QString system; // the window's system: the dialog counts among its windows
        std::function<void(QWebEngineDownloadRequest*)> download;
        CertificateGate::Trusted trusted;
    };

    // Shows the dialog `request` asks for over `opener` (a client window or a dialog).
    static PageDialog* open(DialogRequest* request, QWidget* opener, const Context& context);

    BrowserControl* browser() const { return m_browser; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PageDialog(DialogRequest* request, QWidget* opener, const Context& context);

    void place(const DialogFeatures& features, QWidget* opener);
    void closeSoon(const QJsonValue& returnValue);

    QPointer<DialogRequest> m_request;
    Context m_context;
    BrowserControl* m_browser = nullptr;
    QJsonValue m_returnValue;
};

} // namespace tolvane
