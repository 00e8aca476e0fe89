#pragma once

#include "browser/DialogFeatures.h"
#include "browser/DialogRequest.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace tolvane {

struct IeEnvelope;
struct IeMessage;

// What pages made for IE get from the program, for a window's own system only: modal and
// modeless dialogs (showModalDialog, modal and synchronous), the clipboard (clipboardData), and a
// log line for an ActiveX control the program does not provide. The rest of the layer (attachEvent,
// ActiveXObject for XMLHTTP and XMLDOM, the small habits) is the page script's own.
//
// A script in the page's own world (ie_page.js) gives the page IE's names and asks the program
// through events on the frame's visual viewport, which a document.open() leaves in place. A
// second script in the program's isolated world of the same frame (ie_bridge.js), which no script
// of the page reaches, passes each call on as a synchronous request to the program's own scheme
// (tolvane-ie:TOKEN?...), so that the page's script waits for the answer while the program goes
// on: a modal dialog is answered when it closes. Each call is checked here: the page's token, the
// asking frame's origin, and that the page shown is one of the system's.
class IeBridge final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(IeBridge)

public:
    // True when the page shown now may use the layer; asked at every call.
    using Gate = std::function<bool()>;
    // Nothing when a dialog may open now (it is counted), else the text for the status bar.
    using OpenLimit = std::function<std::optional<QString>(bool userGesture)>;

    IeBridge(QWebEnginePage* page, Gate mayServe, OpenLimit mayOpen);
    ~IeBridge() override;

    // The scheme the bridges answer on; before the engine starts (its first profile).
    static void registerScheme();
    // The bridges of `profile`'s pages answer there.
    static void installOn(QWebEngineProfile* profile);

    // The pages of `origins` (host and port, as for the notification bridge) get the scripts
    // from their next document on.
    void serve(const QList<QUrl>& origins);
    // This page is a dialog's, the `nesting`th one inside its window: the system's top pages in it
    // get `arguments` as dialogArguments, their close() ends the dialog with their returnValue.
    void serveAsDialog(const QJsonValue& arguments, const DialogFeatures& features, int nesting);

    QString token() const { return m_token; }

    // A call of the page's bridge script, at the address `envelope` was read from.
    void handle(QWebEngineUrlRequestJob* job, const IeEnvelope& envelope);

Q_SIGNALS:
    // A page asked for a dialog; the receiver shows it and calls take(). The request belongs to
    // the bridge, and goes when the page goes or loads another document.
    void dialogRequested(tolvane::DialogRequest* request);
    // A dialog was refused; the text says why, for the status bar.
    void dialogRefused(const QString& why);
    // A dialog's page closed it with `returnValue`.
    void closeRequested(const QJsonValue& returnValue);

private:
    void act(QWebEngineUrlRequestJob* job, const IeMessage& message, bool userGesture);
    void openDialog(QWebEngineUrlRequestJob* job, const IeMessage& message, bool userGesture);
    void dropRequests();
    void insertScripts();
    bool servesOrigin(const QUrl& origin) const;
    QString pageAddress() const;

    QWebEnginePage* m_page;
    Gate m_mayServe;
    OpenLimit m_mayOpen;
    QString m_token;
    QList<QUrl> m_origins;
    // A dialog's page: its arguments and size, and how deep it is nested.
    std::optional<QJsonValue> m_dialogArguments;
    DialogFeatures m_dialogFeatures;
    int m_nesting = 0;
};

} // namespace tolvane
