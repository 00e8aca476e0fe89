#include "browser/BrowserControl.h"
#include "browser/BrowserEngine.h"
#include "browser/SpareBrowser.h"
#include "client/Form1.h"
#include "launcher/Tolvane.h"
#include "platform/EndRequest.h"
#include "platform/QtDesktop.h"
#include "platform/RunningCopy.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSessionManager>

namespace {

// Ending the desktop session closes the program's windows as the user would: each client
// window asks first, then the launcher. A window that stays open keeps the session going.
void closeForSessionEnd(tolvane::Tolvane& launcher, QSessionManager& manager) {
    if (!manager.allowsInteraction())
        return;
    QList<QPointer<tolvane::Form1>> clients;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* client = qobject_cast<tolvane::Form1*>(widget); client && client->isLoaded())
            clients.append(client);
    bool allClosed = true;
    for (const QPointer<tolvane::Form1>& client : clients)
        allClosed = (!client || client->close()) && allClosed;
    if (!allClosed || !launcher.close())
        manager.cancel();
    manager.release();
}

} // namespace

int main(int argc, char** argv) {
    tolvane::BrowserEngine::prepare();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setOrganizationName(QStringLiteral("Kelvra"));
    tolvane::Translations::installChinese(app);
    // Windows in the notification area are still open windows: only the launcher ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon icon;
    for (int size : {16, 32, 48, 128})
        icon.addFile(QStringLiteral(":/assets/tolvane-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    // A later copy of the user's that has to end brings this one forward.
    tolvane::RunningCopy copies;
    copies.listen();
    tolvane::QtDesktop desktop(&copies);
    tolvane::Tolvane launcher(desktop);
    // The browser engine warms up once the launcher is on screen, not before.
    tolvane::SpareBrowser::prepareAfterFirstPaint(&launcher, desktop);
    launcher.show();
    QObject::connect(&copies, &tolvane::RunningCopy::comeForwardRequested, &launcher,
                     &tolvane::Tolvane::comeForward);
    // The system asking the program to end (a session that ends without asking the windows, a
    // shutdown) ends it as the user's own close does.
    tolvane::EndRequest endRequest;
    QObject::connect(&endRequest, &tolvane::EndRequest::requested, &launcher,
                     [&desktop] { desktop.endProcess(); });
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &launcher,
        [&launcher](QSessionManager& manager) { closeForSessionEnd(launcher, manager); });
    // The event loop ends only with the process end (Desktop::endProcess), which bounds the
    // time that is left.
    const int status = app.exec();
    tolvane::BrowserControl::shutDownAll();
    return status;
}
