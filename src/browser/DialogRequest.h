#pragma once

#include "browser/DialogFeatures.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QWebEngineUrlRequestJob;

namespace tolvane {

// A page's showModalDialog or showModelessDialog, for the window that shows the dialog. The
// opener's script waits on a modal one until finish() (see IeBridge). The request goes when its
// opener's page goes or loads another document, and a dialog still open for it then closes.
class DialogRequest final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(DialogRequest)

public:
    struct Details {
        QUrl url;
        DialogFeatures features;
        QJsonValue arguments; // a copied value (see IeMessage)
        bool modal = true;
        int nesting = 1;     // 1 for a dialog of a window's page, 2 for one of that dialog's, ...
        QList<QUrl> origins; // the system's origins: their pages in the dialog get the IE layer
    };

    DialogRequest(Details details, QWebEngineUrlRequestJob* waiting, QObject* parent);
    ~DialogRequest() override;

    const Details& details() const { return m_details; }
    // A window took the request; one that nobody took is finished by the bridge.
    void take() { m_taken = true; }
    bool isTaken() const { return m_taken; }

    // The dialog closed, with `returnValue` (a copied value; undefined when the user closed it):
    // the opener's script goes on. Later calls do nothing.
    void finish(const QJsonValue& returnValue);

Q_SIGNALS:
    void finished();

private:
    Details m_details;
    QPointer<QWebEngineUrlRequestJob> m_waiting; // the opener's call, answered at the end
    bool m_open = true;
    bool m_taken = false;
};

} // namespace tolvane
