#include "client/Diagnostics.h"

#include "browser/BrowserControl.h"
#include "browser/ZoomMemory.h"
#include "client/AddressFile.h"
#include "client/Form1.h"
#include "client/SystemRecovery.h"
#include "client/SystemStartup.h"
#include "core/LogAreas.h"
#include "core/SystemCatalogue.h"
#include "core/UnreadBoard.h"
#include "core/VendorEndpoints.h"
#include "net/ProxyRules.h"
#include "net/TrustedCertificates.h"
#include "platform/desktop/Desktop.h"
#include "platform/log/LogFile.h"
#include "platform/log/ProgramLog.h"
#include "platform/session/ProcessMemory.h"
#include "platform/text/TextFile.h"
#include "platform/tray/TrayKind.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSysInfo>
#include <QWebEnginePage>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineCore/qtwebenginecoreversion.h>

namespace tolvane::Diagnostics {
namespace {

std::optional<QDateTime>& lastRunEnd() {
    static std::optional<QDateTime> when;
    return when;
}

void addProgram(DiagnosticsState& state, const Desktop& desktop) {
    state.version = QString::fromLatin1(TolvaneVersion);
    state.build = QString::fromLatin1(TolvaneBuild);
    state.qtVersion = QString::fromLatin1(qVersion());
    state.engineVersion = QStringLiteral("Qt WebEngine %1（Chromium %2）")
                              .arg(QLatin1String(QTWEBENGINECORE_VERSION_STR),
                                   QLatin1String(qWebEngineChromiumVersion()));
    state.operatingSystem =
        QStringLiteral("%1（%2 %3）")
            .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion());
    state.desktop = desktop.environment(QStringLiteral("XDG_CURRENT_DESKTOP"));
    state.sessionType = desktop.environment(QStringLiteral("XDG_SESSION_TYPE"));
    // Only a program with its windows knows its screens and its notification area.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QString platform = QGuiApplication::platformName();
        state.sessionType += (state.sessionType.isEmpty() ? QString() : QStringLiteral("，")) +
                             QStringLiteral("Qt 平台 ") + platform;
        state.notificationArea = trayKindName(currentTrayKind());
        QStringList scales;
        for (const QScreen* screen : QGuiApplication::screens())
            scales << QStringLiteral("%1 %2×%3 缩放 %4")
                          .arg(screen->name())
                          .arg(screen->size().width())
                          .arg(screen->size().height())
                          .arg(screen->devicePixelRatio());
        state.screenScale = scales.join(QStringLiteral("；"));
    }
}

QList<DiagnosticsState::Certificate> trustedFor(const Desktop& desktop, const QString& file) {
    QList<DiagnosticsState::Certificate> trusted;
    for (const TrustedCertificate& certificate :
         TrustedCertificates(desktop.userConfigFolder()).forSystem(file))
        trusted.append({QStringLiteral("%1:%2").arg(certificate.host).arg(certificate.port),
                        QString::fromLatin1(certificate.sha256.toHex())});
    return trusted;
}

QString unreadText(const Badge& badge) {
    switch (badge.kind) {
    case Badge::Kind::None:
        return QStringLiteral("0");
    case Badge::Kind::Mark:
        return QStringLiteral("标记");
    case Badge::Kind::Number:
        break;
    }
    return QString::number(badge.number);
}

// The loaded client windows of `key`, oldest first.
QList<Form1*> windowsOf(const QString& key) {
    QList<Form1*> windows;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form1*>(widget);
            form && form->isLoaded() && form->systemKey() == key)
            windows.append(form);
    return windows;
}

void addCheck(DiagnosticsState::System& system, const SystemCheck::Result& check) {
    if (!check.at.isValid() || (system.checkedAt.isValid() && check.at < system.checkedAt))
        return;
    system.checkedAt = check.at;
    system.checkMs = check.ms;
    system.checkResult = SystemAddress::reasonText(check.why, check.failure);
}

DiagnosticsState::System systemState(const Desktop& desktop, const CatalogueEntry& entry,
                                     bool live) {
    DiagnosticsState::System system;
    system.key = entry.key;
    system.name = entry.name;
    const AddressFile::Folders folders{desktop.programFolder(), desktop.userConfigFolder()};
    system.addressFile =
        QDir::toNativeSeparators(AddressFile::readPath(folders, entry.addressFile));
    if (TextFile::isRegularFile(system.addressFile)) {
        system.source = system.addressFile.startsWith(QDir::toNativeSeparators(folders.user))
                            ? DiagnosticsState::System::Source::UserFile
                            : DiagnosticsState::System::Source::ProgramFile;
        const FileResult line = TextFile::readFirstLine(system.addressFile);
        if (line.ok)
            system.z = line.text;
    }
    system.shortCode = system.source != DiagnosticsState::System::Source::None &&
                       !SystemAddress::isServerAddress(system.z);
    system.trusted = trustedFor(desktop, entry.addressFile);
    system.zoom = ZoomMemory(desktop.userConfigFolder()).factorFor(entry.key);
    if (!live)
        return system;
    system.unread = unreadText(UnreadBoard::instance().forSystem(entry.key));
    const QList<Form1*> windows = windowsOf(entry.key);
    for (Form1* form : windows) {
        if (form == windows.first()) // the address it resolved to
            system.home = form->home;
        addCheck(system, form->startup()->lastCheck());
        addCheck(system, form->recovery()->lastCheck());
        if (form->recovery()->isWaiting() && !system.waiting) {
            system.waiting = true;
            system.nextRetry = form->recovery()->nextRetry();
            system.retryInSeconds = form->recovery()->secondsToNextRetry();
        }
        DiagnosticsState::Window window;
        window.inTray = form->isInTray();
        if (form->WebBrowser1) {
            window.page = form->WebBrowser1->url().toString();
            window.rendererBytes = processMemory(form->WebBrowser1->page()->renderProcessPid());
        }
        system.windows.append(window);
    }
    return system;
}

} // namespace

void setLastRunEnd(const std::optional<QDateTime>& when) {
    lastRunEnd() = when;
}

DiagnosticsState gather(const Desktop& desktop, bool live) {
    DiagnosticsState state;
    state.madeAt = QDateTime::currentDateTime();
    state.live = live;
    addProgram(state, desktop);
    state.lastRunEndedAbnormally = lastRunEnd();
    for (const CatalogueEntry& entry : SystemCatalogue::entries())
        state.systems.append(systemState(desktop, entry, live));
    state.proxy = ProxyRules::ofEnvironment().summary();
    // The log as the file holds it, this run's lines written first; where the file cannot be
    // written, this run's lines as the program kept them.
    ProgramLog::flush();
    state.logTail = LogFile::tail(userStateFolder(), DiagnosticsReport::LogLines);
    if (state.logTail.isEmpty())
        state.logTail = ProgramLog::recentLines();
    return state;
}

QString report(const Desktop& desktop, bool live) {
    return DiagnosticsReport::text(gather(desktop, live));
}

} // namespace tolvane::Diagnostics
