#include "support/Diagnostics.h"

#include "browser/BrowserEngine.h"
#include "browser/ZoomMemory.h"
#include "core/LogAreas.h"
#include "core/SystemCatalogue.h"
#include "core/UnreadBoard.h"
#include "core/VendorEndpoints.h"
#include "net/ProxyRules.h"
#include "net/TrustedCertificates.h"
#include "platform/desktop/Desktop.h"
#include "platform/log/LogFile.h"
#include "platform/log/ProgramLog.h"
#include "platform/tray/TrayKind.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <utility>

namespace tolvane::Diagnostics {
namespace {

std::optional<QDateTime>& lastRunEnd() {
    static std::optional<QDateTime> when;
    return when;
}

SystemPart& systemPart() {
    static SystemPart part;
    return part;
}

void addProgram(DiagnosticsState& state, const Desktop& desktop) {
    state.version = QString::fromLatin1(TolvaneVersion);
    state.build = QString::fromLatin1(TolvaneBuild);
    state.qtVersion = QString::fromLatin1(qVersion());
    state.engineVersion = BrowserEngine::versionText();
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

DiagnosticsState::System systemState(const Desktop& desktop, const CatalogueEntry& entry,
                                     bool live) {
    DiagnosticsState::System system;
    system.key = entry.key;
    system.name = entry.name;
    system.trusted = trustedFor(desktop, entry.addressFile);
    system.zoom = ZoomMemory(desktop.userConfigFolder()).factorFor(entry.key);
    if (live)
        system.unread = unreadText(UnreadBoard::instance().forSystem(entry.key));
    if (systemPart())
        systemPart()(desktop, live, system);
    return system;
}

} // namespace

void setLastRunEnd(const std::optional<QDateTime>& when) {
    lastRunEnd() = when;
}

void setSystemPart(SystemPart part) {
    systemPart() = std::move(part);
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
