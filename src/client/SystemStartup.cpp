#include "client/SystemStartup.h"

#include "client/RecoveryRules.h"
#include "client/SystemAddress.h"
#include "client/SystemRecovery.h"
#include "core/LogAreas.h"
#include "core/SystemCatalogue.h"
#include "core/VendorEndpoints.h"
#include "platform/desktop/Desktop.h"
#include "platform/text/TextFile.h"

#include <QDir>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace tolvane {

SystemStartup::SystemStartup(StartupWindow& window, Desktop& desktop, QString& z, QString& home,
                             QString& pathZ, Fetcher fetch, QWidget* boxParent, QObject* parent)
    : QObject(parent), m_window(window), m_desktop(desktop), m_z(z), m_home(home), m_pathZ(pathZ),
      m_fetch(std::move(fetch)), m_boxParent(boxParent) {
    m_recovery = new SystemRecovery([this] { return checkInput(); }, m_fetch, fetchPool(), this);
    connect(m_recovery, &SystemRecovery::retryFailed, this, &SystemStartup::retryFailed);
    connect(m_recovery, &SystemRecovery::recovered, this, &SystemStartup::systemBack);
    connect(m_recovery, &SystemRecovery::needsUser, this, &SystemStartup::retryNeedsUser);
}

QThreadPool* SystemStartup::fetchPool() {
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(32);
        return threads;
    }();
    return pool;
}

void SystemStartup::start(const CatalogueEntry& entry) {
    ++m_generation;
    m_running = true;
    m_entry = &entry;
    m_pathZ = AddressFile::readPath(addressFolders(), entry.addressFile);
    if (TextFile::isRegularFile(m_pathZ)) {
        const FileResult line = TextFile::readFirstLine(m_pathZ);
        if (line.ok)
            m_z = line.text;
    }
    beginCheck();
    if (SystemAddress::isServerAddress(m_z))
        probeHome();
    else
        resolveShortCode();
}

void SystemStartup::stop() {
    ++m_generation;
    m_running = false;
    m_recovery->stop();
}

void SystemStartup::beginCheck() {
    m_check = {};
    m_check.system = m_entry->key;
    m_check.pathZ = m_pathZ;
    m_check.z = m_z;
    m_checkTimer.start();
    m_check.at = QDateTime::currentDateTime();
}

void SystemStartup::endCheck(const FetchResult& failure, SystemAddress::Fallback why) {
    m_check.home = m_home;
    m_check.failure = failure;
    m_check.why = why;
    m_check.ms = m_checkTimer.elapsed();
    if (why == SystemAddress::Fallback::None)
        qCInfo(log::startup, "%s", qUtf8Printable(SystemCheck::logText(m_check)));
    else
        qCWarning(log::startup, "%s", qUtf8Printable(SystemCheck::logText(m_check)));
}

void SystemStartup::resolveShortCode() {
    const QString code = m_z;
    m_check.code = code;
    fetchThen(SystemAddress::lookupAddress(QString::fromUtf8(VendorSite), code),
              [this, code](const FetchResult& lookup) {
                  const auto address = lookup.outcome == FetchResult::Outcome::Page
                                           ? SystemAddress::acceptLookupAnswer(lookup.text)
                                           : std::nullopt;
                  if (!address) {
                      // A failed lookup leaves z as it was and probes nothing. A proxy that
                      // failed is named; any other failure is the lookup's.
                      m_home = SystemAddress::composeHome(m_z, m_entry->addressSuffix);
                      const bool proxy = lookup.outcome == FetchResult::Outcome::Proxy;
                      endCheck(lookup, proxy ? SystemAddress::Fallback::Proxy
                                             : SystemAddress::Fallback::LookupFailed);
                      const QString folder = m_desktop.programFolder();
                      decide(proxy
                                 ? SystemAddress::fallbackUrl(folder, m_home, lookup, code)
                                 : SystemAddress::fallbackUrl(
                                       folder, m_home, SystemAddress::Fallback::LookupFailed, code),
                             true);
                      return;
                  }
                  m_z = *address;
                  m_check.z = m_z;
                  probeHome();
              });
}

void SystemStartup::probeHome() {
    m_home = SystemAddress::composeHome(m_z, m_entry->addressSuffix);
    m_offeredCertificate.reset();
    // The browser asks for the page while the probe does; the user sees it only if the probe
    // finds the system.
    m_window.loadWithheld(QUrl(m_home));
    fetchThen(m_home, [this](const FetchResult& probe) {
        const SystemAddress::Fallback why = SystemAddress::judgeProbe(probe);
        endCheck(probe, why);
        if (why == SystemAddress::Fallback::None) {
            decide({});
            return;
        }
        decide(probeFallback(probe), RecoveryRules::retries(why));
    });
}

QUrl SystemStartup::probeFallback(const FetchResult& probe) {
    if (probe.outcome == FetchResult::Outcome::Certificate) {
        const auto [host, port] = certificatePlace(probe.url);
        m_offeredCertificate = TrustedCertificate{host, port, probe.certificate.certificate.sha256};
    }
    m_offeredPage = SystemAddress::fallbackUrl(m_desktop.programFolder(), m_home, probe);
    return m_offeredPage;
}

void SystemStartup::decide(const QUrl& fallback, bool retries) {
    if (fallback.isEmpty()) {
        m_window.showSystem(QUrl(m_home));
        return;
    }
    // A fallback for a reason that passes by itself is left again once the system is back.
    if (m_window.showFallback(fallback) && retries) {
        m_recovery->waitForSystem();
        m_window.showRetry(m_recovery->nextRetry(), m_recovery->secondsToNextRetry());
    }
}

void SystemStartup::fetchThen(const QString& url, std::function<void(const FetchResult&)> apply) {
    const int generation = m_generation;
    auto* watcher = new QFutureWatcher<FetchResult>(this);
    connect(watcher, &QFutureWatcher<FetchResult>::finished, this,
            [this, watcher, generation, apply] {
                watcher->deleteLater();
                if (generation == m_generation && m_running)
                    apply(watcher->result());
            });
    FetchOptions options;
    options.trusted = trustedCertificates();
    watcher->setFuture(QtConcurrent::run(fetchPool(), m_fetch, url, options));
}

SystemCheck::Input SystemStartup::checkInput() const {
    SystemCheck::Input input;
    input.system = m_entry->key;
    input.folders = addressFolders();
    input.addressFile = m_entry->addressFile;
    input.addressSuffix = m_entry->addressSuffix;
    input.vendorSite = QString::fromUtf8(VendorSite);
    input.z = m_z;
    input.trusted = trustedCertificates();
    return input;
}

void SystemStartup::takeCheck(const SystemCheck::Result& result) {
    m_pathZ = result.pathZ;
    m_z = result.z;
    m_home = result.home;
}

void SystemStartup::retryFailed(const SystemCheck::Result& result) {
    takeCheck(result);
    if (m_window.showsFallback()) {
        // A new reason is a new page; the same one only hears of the next retry.
        const QUrl fallback = SystemCheck::fallbackUrl(m_desktop.programFolder(), result);
        if (fallback != m_window.expectedFallback())
            m_window.navigateToFallback(fallback);
    }
    m_window.showRetry(m_recovery->nextRetry(), m_recovery->secondsToNextRetry());
}

void SystemStartup::systemBack(const SystemCheck::Result& result, const QUrl& url) {
    takeCheck(result);
    // A plain GET of the address, whatever sent the user there.
    m_window.loadRecovered(QUrl(m_home), url);
    m_window.showRetry(0, 0);
}

void SystemStartup::retryNeedsUser(const SystemCheck::Result& result) {
    takeCheck(result);
    m_window.showRetry(0, 0);
    m_window.navigateToFallback(result.failure.outcome == FetchResult::Outcome::Certificate
                                    ? probeFallback(result.failure)
                                    : SystemCheck::fallbackUrl(m_desktop.programFolder(), result));
}

void SystemStartup::pageFailed(const QUrl& url) {
    m_recovery->waitForPage(url);
}

void SystemStartup::pageEnded() {
    // The fallback page itself is the waiting.
    if (!m_window.showsFallback())
        m_recovery->stop();
}

QList<TrustedCertificate> SystemStartup::trustedCertificates() const {
    if (!m_entry)
        return {};
    return TrustedCertificates(m_desktop.userConfigFolder()).forSystem(m_entry->addressFile);
}

void SystemStartup::trustOfferedCertificate(const QByteArray& shownFingerprint) {
    if (!m_running || !m_offeredCertificate)
        return;
    if (shownFingerprint != m_offeredCertificate->sha256) {
        // An older page (Alt+Left), or a server that changed its certificate since: the user
        // sees the certificate there is now before anything is trusted.
        m_window.navigateToFallback(m_offeredPage);
        return;
    }
    QString setAside;
    const QString error = TrustedCertificates(m_desktop.userConfigFolder())
                              .trust(m_entry->addressFile, *m_offeredCertificate, &setAside);
    if (!error.isEmpty()) {
        m_desktop.messageBox(m_boxParent, error + QStringLiteral("\r\r证书没有保存，仍未信任。"),
                             Buttons::Ok, BoxIcon::Information, QStringLiteral("信任证书"));
        return;
    }
    if (!setAside.isEmpty())
        m_desktop.messageBox(
            m_boxParent,
            QStringLiteral("保存信任的证书的文件已损坏，无法读取，已改名保留为：\r%1\r\r"
                           "此前为各系统信任的证书因此不再有效，需要在各系统的证书页面上重新信任。")
                .arg(QDir::toNativeSeparators(setAside)),
            Buttons::Ok, BoxIcon::Information, QStringLiteral("信任证书"));
    m_offeredCertificate.reset();
    // Late answers of the earlier start-up are dropped; the browser waits behind the loading
    // view again until the probe has spoken.
    ++m_generation;
    m_window.showLoadingView();
    beginCheck();
    probeHome();
}

QString SystemStartup::saveAddress(const QString& address) {
    if (!m_entry)
        return {};
    const AddressFile::Saved written =
        AddressFile::save(addressFolders(), m_entry->addressFile, address);
    if (!written.ok)
        return written.error;
    m_pathZ = written.path;
    // A certificate trusted for the old address is no word about a new one.
    if (address != m_z)
        TrustedCertificates(m_desktop.userConfigFolder()).forget(m_entry->addressFile);
    return {};
}

AddressFile::Folders SystemStartup::addressFolders() const {
    return {m_desktop.programFolder(), m_desktop.userConfigFolder()};
}

} // namespace tolvane
