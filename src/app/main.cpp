#include "browser/BrowserControl.h"
#include "browser/BrowserEngine.h"
#include "browser/CrashRecovery.h"
#include "browser/SpareBrowser.h"
#include "client/Form1.h"
#include "client/SystemReport.h"
#include "client/TraySystems.h"
#include "core/CommandLine.h"
#include "core/LogAreas.h"
#include "core/SystemCatalogue.h"
#include "core/UnreadBoard.h"
#include "core/VendorEndpoints.h"
#include "launcher/OpenRequests.h"
#include "launcher/Tolvane.h"
#include "net/ProxyRules.h"
#include "platform/desktop/FirstPaint.h"
#include "platform/desktop/QtDesktop.h"
#include "platform/desktop/Translations.h"
#include "platform/log/ProgramLog.h"
#include "platform/log/RunMarker.h"
#include "platform/session/EndRequest.h"
#include "platform/session/ProgramRestart.h"
#include "platform/session/ReplacedFiles.h"
#include "platform/session/RunningCopy.h"
#include "platform/text/ConsoleText.h"
#include "platform/tray/TaskbarBadge.h"
#include "support/Diagnostics.h"
#include "support/RestartOffer.h"
#include "support/Updates.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QWindow>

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

void nameTheProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("Tolvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvra"));
}

// `tolvane --diagnose`: the running copy's report, with its windows, or, when none runs, what
// the files say. No window opens.
int diagnose(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    nameTheProgram();
    tolvane::RunningCopy copies;
    std::optional<QString> report;
    if (copies.anotherCopyListens())
        report = copies.askForReport();
    if (!report) {
        tolvane::Diagnostics::setLastRunEnd(
            tolvane::RunMarker(tolvane::userStateFolder()).lastAbnormalEnd());
        report = tolvane::Diagnostics::report(tolvane::QtDesktop(), false);
    }
    tolvane::writeToConsole(*report, tolvane::ConsoleStream::Output);
    return 0;
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// What the program runs as once this run has ended, when it is to run again.
struct Restart {
    bool wanted = false;
    QString program;
    QStringList arguments;
};

// The program with its windows, until its end.
int runProgram(int& argc, char** argv, const tolvane::CommandLine& commandLine,
               tolvane::RunMarker& marker, const std::optional<QDateTime>& lastAbnormalEnd,
               Restart& restart) {
    // The token the desktop started this copy with, read before the display is opened (which
    // takes it out of the environment): a later copy hands it to the running one.
    const tolvane::ActivationToken startToken = tolvane::ActivationToken::ofEnvironment(
        [](const char* name) { return qEnvironmentVariable(name); });
    tolvane::BrowserEngine::prepare();
    QApplication app(argc, argv);
    nameTheProgram();
    // The program file as started: an upgrade may replace it while the program runs.
    const QString executable =
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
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
    copies.handOver(startToken);
    const bool laterCopy = !copies.listen() && copies.anotherCopyListens();
    if (laterCopy) {
        qCInfo(tolvane::log::program, "another copy runs already: this one hands over to it");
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
    // Only the copy that runs on marks its run: a later copy ends at once.
    if (!laterCopy) {
        marker.begin();
        if (lastAbnormalEnd)
            qCWarning(tolvane::log::program, "the last run ended abnormally at %s",
                      qUtf8Printable(lastAbnormalEnd->toString(Qt::ISODateWithMs)));
        tolvane::Diagnostics::setLastRunEnd(lastAbnormalEnd);
    }
    qCInfo(tolvane::log::proxy, "proxy: %s",
           qUtf8Printable(tolvane::ProxyRules::ofEnvironment().summary()));

    tolvane::QtDesktop desktop(&copies);
    // A later copy's `--diagnose` gets this copy's report, with its windows.
    copies.answerReports([&desktop] { return tolvane::Diagnostics::report(desktop, true); });
    tolvane::Tolvane launcher(desktop);
    QObject::connect(&copies, &tolvane::RunningCopy::comeForwardRequested, &launcher,
                     &tolvane::Tolvane::comeForward);
    tolvane::OpenRequests requests(
        desktop, [&launcher](const QString& key, const tolvane::ActivationToken& token) {
            launcher.showSystem(key, token);
        });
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

    // Files of the program replaced under it (an upgrade): the launcher's line says so once and
    // offers the restart, which ends this run as the user's close does (the systems in the
    // notification area are remembered) and runs the new version with the open windows named.
    tolvane::ReplacedFiles replaced(tolvane::ReplacedFiles::programFiles());
    tolvane::RestartOffer restartOffer(desktop, [&launcher, &desktop, &restart, executable] {
        restart.wanted = true;
        restart.program = executable;
        restart.arguments = {QStringLiteral("--restore=") +
                             launcher.systemsShown().join(QLatin1Char(','))};
        desktop.endProcess();
    });
    QObject::connect(&replaced, &tolvane::ReplacedFiles::replacedWhileRunning, &restartOffer,
                     &tolvane::RestartOffer::updatedUnderUs);
    // Besides the folders' changes, a window coming up and a renderer that ended look again.
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &replaced,
                     &tolvane::ReplacedFiles::check);
    QObject::connect(&tolvane::RendererEnds::instance(), &tolvane::RendererEnds::ended, &replaced,
                     &tolvane::ReplacedFiles::check);
    launcher.watchRestart(restartOffer);

    // A start in the background, and the restart after an upgrade, bring back the systems that
    // were in the notification area.
    const QStringList toTray = commandLine.background || commandLine.restore
                                   ? tolvane::TraySystems::read(desktop.userConfigFolder())
                                   : QStringList();
    if (commandLine.background) {
        launcher.showMinimized();
        launcher.openInTray(toTray);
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
        QStringList toShow = commandLine.shownKeys;
        if (!commandLine.openKey.isEmpty())
            toShow.append(commandLine.openKey);
        if (!toShow.isEmpty())
            tolvane::afterFirstPaint(&launcher, [&requests, toShow] {
                for (const QString& key : toShow)
                    requests.add(key);
            });
        launcher.show();
        launcher.openInTray(toTray);
    }
    // The system asking the program to end (a session that ends without asking the windows, a
    // shutdown) ends it as the user's own close does.
    tolvane::EndRequest endRequest;
    QObject::connect(&endRequest, &tolvane::EndRequest::requested, &launcher, [&desktop] {
        qCInfo(tolvane::log::program, "the system asks the program to end");
        desktop.endProcess();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &launcher,
                     [&launcher](QSessionManager& manager) {
                         qCInfo(tolvane::log::program, "the desktop session ends");
                         closeForSessionEnd(launcher, manager);
                     });
    // The event loop ends only with the process end (Desktop::endProcess), which bounds the
    // time that is left.
    const int status = app.exec();
    tolvane::BrowserControl::shutDownAll();
    qCInfo(tolvane::log::program, "end: normal, status %d", status);
    if (!laterCopy)
        marker.end();
    return status;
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
    // The diagnostics report learns each system's address and windows from the client windows.
    tolvane::Diagnostics::setSystemPart(&tolvane::SystemReport::addTo);
    if (commandLine.action == tolvane::CommandLine::Action::Diagnose)
        return diagnose(argc, argv);

    // The last run's mark is read before this run writes anything to the log.
    tolvane::RunMarker marker(tolvane::userStateFolder());
    const std::optional<QDateTime> lastAbnormalEnd = marker.lastAbnormalEnd();
    Restart restart;
    int status = 0;
    {
        // The log is written to the end before the program runs again.
        const tolvane::ProgramLog programLog(tolvane::userStateFolder(), commandLine.verbose);
        qCInfo(tolvane::log::program, "start: Tolvane %s (%s), Qt %s, pid %lld, arguments: %s",
               tolvane::TolvaneVersion, tolvane::TolvaneBuild, qVersion(),
               static_cast<long long>(QCoreApplication::applicationPid()),
               qUtf8Printable(argumentsOf(argc, argv).join(QLatin1Char(' '))));
        status = runProgram(argc, argv, commandLine, marker, lastAbnormalEnd, restart);
        if (restart.wanted)
            qCInfo(tolvane::log::program, "restart: %s %s", qUtf8Printable(restart.program),
                   qUtf8Printable(restart.arguments.join(QLatin1Char(' '))));
    }
    // Replaced while it ran (a package upgrade), the program runs again as the new version, its
    // windows back where they were. Everything of this run has ended by then.
    if (restart.wanted && !tolvane::runInstead(restart.program, restart.arguments))
        tolvane::writeToConsole(QStringLiteral("tolvane：无法重新启动：") + restart.program +
                                    QLatin1Char('\n'),
                                tolvane::ConsoleStream::Error);
    return status;
}
