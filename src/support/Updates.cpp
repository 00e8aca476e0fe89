#include "support/Updates.h"

#include "core/CheckSchedule.h"
#include "core/LogAreas.h"
#include "core/VendorEndpoints.h"
#include "net/UpdateState.h"
#include "platform/desktop/Desktop.h"

#include <QFutureWatcher>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace tolvane {
namespace {

Updates* s_instance = nullptr;

QString title() {
    return QStringLiteral("检查更新");
}

void logCheck(const UpdateCheck::Result& result) {
    switch (result.outcome) {
    case UpdateCheck::Result::Outcome::Newer:
        qCInfo(log::updates, "check: version %s of %s is out",
               qUtf8Printable(result.manifest.version.text()),
               qUtf8Printable(result.manifest.date.toString(Qt::ISODate)));
        return;
    case UpdateCheck::Result::Outcome::Current:
        qCInfo(log::updates, "check: this version is the newest");
        return;
    case UpdateCheck::Result::Outcome::Failed:
        qCInfo(log::updates, "check failed: %s", qUtf8Printable(result.reason));
        return;
    }
}

} // namespace

Updates::Settings Updates::builtIn() {
    Settings settings;
    settings.manifestAddress = UpdateCheck::manifestAddress(QString::fromUtf8(VendorSite));
    settings.runningVersion = QString::fromUtf8(TolvaneVersion);
    settings.publicKeyPem = QByteArray(ReleasePublicKey);
    return settings;
}

Updates::Updates(Desktop& desktop, Settings settings, UpdateCheck::Fetcher fetch, QObject* parent)
    : QObject(parent), m_desktop(desktop), m_settings(std::move(settings)),
      m_fetch(fetch ? std::move(fetch) : UpdateCheck::Fetcher(&fetchPage)) {
    s_instance = this;
}

Updates::~Updates() {
    if (s_instance == this)
        s_instance = nullptr;
}

Updates* Updates::instance() {
    return s_instance;
}

void Updates::checkInBackground() {
    if (m_checking || updateChecksTurnedOff(m_desktop.programFolder()))
        return;
    UpdateState state(m_desktop.userConfigFolder());
    const QDateTime now = m_settings.clock();
    if (!CheckSchedule::due(state.lastCheck(), now))
        return;
    state.setLastCheck(now);
    check([this](const UpdateCheck::Result& result) {
        if (result.outcome != UpdateCheck::Result::Outcome::Newer)
            return;
        m_newer = result.manifest;
        const QString version = result.manifest.version.text();
        if (version != UpdateState(m_desktop.userConfigFolder()).skippedVersion())
            announce(version);
    });
}

void Updates::checkFromMenu(QWidget* parent) {
    if (updateChecksTurnedOff(m_desktop.programFolder())) {
        m_desktop.messageBox(parent, QStringLiteral("无法检查更新：管理员已关闭检查更新"),
                             Buttons::Ok, BoxIcon::Information, title());
        return;
    }
    if (m_checking)
        return;
    QPointer<QWidget> asking(parent);
    check([this, asking](const UpdateCheck::Result& result) {
        switch (result.outcome) {
        case UpdateCheck::Result::Outcome::Newer:
            m_newer = result.manifest;
            announce(result.manifest.version.text());
            offer(asking);
            return;
        case UpdateCheck::Result::Outcome::Current:
            m_desktop.messageBox(asking, QStringLiteral("已是最新版本"), Buttons::Ok,
                                 BoxIcon::Information, title());
            return;
        case UpdateCheck::Result::Outcome::Failed:
            m_desktop.messageBox(asking, QStringLiteral("无法检查更新：") + result.reason,
                                 Buttons::Ok, BoxIcon::Information, title());
            return;
        }
    });
}

void Updates::offer(QWidget* parent) {
    if (m_announced.isEmpty())
        return;
    const ReleaseManifest newer = m_newer;
    switch (m_desktop.updateBox(parent, newer.version.text(), newer.date.toString(Qt::ISODate),
                                newer.changes)) {
    case UpdateChoice::Update:
        if (!m_installing)
            installUpdate(*this, m_desktop, parent, newer);
        return;
    case UpdateChoice::Skip:
        UpdateState(m_desktop.userConfigFolder()).setSkippedVersion(newer.version.text());
        announce(QString());
        return;
    case UpdateChoice::Later:
        return;
    }
}

void Updates::check(std::function<void(const UpdateCheck::Result&)> then) {
    m_checking = true;
    auto* watcher = new QFutureWatcher<UpdateCheck::Result>(this);
    connect(watcher, &QFutureWatcher<UpdateCheck::Result>::finished, this,
            [this, watcher, then = std::move(then)] {
                watcher->deleteLater();
                m_checking = false;
                logCheck(watcher->result());
                then(watcher->result());
                Q_EMIT checkFinished();
            });
    watcher->setFuture(QtConcurrent::run(&UpdateCheck::run, m_settings.manifestAddress,
                                         m_settings.runningVersion, m_settings.publicKeyPem,
                                         m_fetch));
}

void Updates::installProgress(const QString& state) {
    m_installing = !state.isEmpty();
    Q_EMIT installChanged(state);
}

void Updates::announce(const QString& version) {
    if (version == m_announced)
        return;
    m_announced = version;
    Q_EMIT announcedChanged(version);
}

} // namespace tolvane
