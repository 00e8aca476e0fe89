#include "browser/BrowserControl.h"
#include "browser/BrowserEngine.h"
#include "browser/SpareBrowser.h"
#include "client/Form1.h"
#include "client/TraySystems.h"
#include "client/Updates.h"
#include "core/CommandLine.h"
#include "core/SystemCatalogue.h"
#include "core/UnreadBoard.h"
#include "launcher/OpenRequests.h"
#include "launcher/Tolvane.h"
#include "platform/desktop/FirstPaint.h"
#include "platform/desktop/QtDesktop.h"
#include "platform/desktop/Translations.h"
#include "platform/session/EndRequest.h"
#include "platform/session/RunningCopy.h"
#include "platform/text/ConsoleText.h"
#include "platform/tray/TaskbarBadge.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>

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

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    // The command line is read before anything of the desktop starts: help and a refused
    // command line need no display.
    const tolvane::CommandLine commandLine = tolvane::CommandLine::parse(argumentsOf(argc, argv));
    if (commandLine.action == tolvane::CommandLine::Action::ShowHelp) {
        tolvane::writeToConsole(tolvane::CommandLine::helpText(), tolvane::ConsoleStream::Output);
        return 0;
    }
    if (commandLine.action == tolvane::CommandLine::Action::Refuse) {
        tolvane::writeToConsole(commandLine.error + QLatin1Char('\n'),
                                tolvane::ConsoleStream::Error);
        return tolvane::CommandLine::RefusedStatus;
    }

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

    // A later copy of the user's that has to end brings this one forward, or hands it a system
    // to open.
    tolvane::RunningCopy copies;
    const bool laterCopy = !copies.listen() && copies.anotherCopyListens();
    if (laterCopy) {
        // A start in the background finds the program running already: nothing to do.
        if (commandLine.background)
            return 0;
        if (!commandLine.openKey.isEmpty()) {
            if (copies.askToOpen(commandLine.openKey))
                return 0;
            tolvane::writeToConsole(
                QStringLiteral("tolvane：正在运行的Tolvane没有接受打开 %1 的请求。\n")
                    .arg(commandLine.openKey),
                tolvane::ConsoleStream::Error);
            return 1;
        }
    }
    copies.acceptOpenRequests(tolvane::SystemCatalogue::keys());

    tolvane::QtDesktop desktop(&copies);
    tolvane::Tolvane launcher(desktop);
    QObject::connect(&copies, &tolvane::RunningCopy::comeForwardRequested, &launcher,
                     &tolvane::Tolvane::comeForward);
    tolvane::OpenRequests requests(desktop,
                                   [&launcher](const QString& key) { launcher.showSystem(key); });
    QObject::connect(&copies, &tolvane::RunningCopy::openRequested, &requests,
                     &tolvane::OpenRequests::add);
    // At its end the program remembers which systems wait in the notification area. A later
    // copy, which the census ends because the first one runs, leaves the first one's list alone.
    desktop.whenEnding([&launcher, &desktop, laterCopy] {
        if (!laterCopy)
            tolvane::TraySystems::write(desktop.userConfigFolder(), launcher.systemsInTray());
        // No count stays on the taskbar entry of a program that has ended.
        tolvane::TaskbarBadge::instance().clearAtEnd();
    });
    // The taskbar entry carries the sum of all windows' unread counts.
    tolvane::UnreadBoard& unread = tolvane::UnreadBoard::instance();
    QObject::connect(&unread, &tolvane::UnreadBoard::changed, &launcher,
                     [&unread] { tolvane::TaskbarBadge::instance().show(unread.total()); });

    // New versions: the launcher says when there is one, and its line offers it.
    tolvane::Updates updates(desktop, tolvane::Updates::builtIn());
    launcher.watchUpdates(updates);

    if (commandLine.background) {
        launcher.showMinimized();
        launcher.openInTray(tolvane::TraySystems::read(desktop.userConfigFolder()));
        QTimer::singleShot(0, &updates, &tolvane::Updates::checkInBackground);
    } else {
        // The check for a new version waits until the launcher is on the screen.
        tolvane::afterFirstPaint(&launcher, [&updates] { updates.checkInBackground(); });
        // The browser engine warms up once the launcher is on screen, not before.
        tolvane::SpareBrowser::prepareAfterFirstPaint(&launcher, desktop);
        // The system asked for opens over the launcher once that is on the screen (a window
        // the window manager gets while it still places the launcher may not come up
        // maximised), as a later copy's request is: a copy started at the same moment may be
        // handing this one its own request.
        if (!commandLine.openKey.isEmpty())
            tolvane::afterFirstPaint(&launcher,
                                     [&requests, key = commandLine.openKey] { requests.add(key); });
        launcher.show();
    }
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
