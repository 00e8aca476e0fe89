#pragma once

#include "client/AddressFile.h"
#include "client/SystemCheck.h"
#include "net/PageFetch.h"
#include "net/TrustedCertificates.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QThreadPool;
class QWidget;

namespace tolvane {

struct CatalogueEntry;
class Desktop;
class SystemRecovery;

// What the start-up asks of the window it runs for.
class StartupWindow {
public:
    virtual ~StartupWindow() = default;

    // The browser asks for the system's address, behind the loading view, while the probe runs.
    virtual void loadWithheld(const QUrl& home) = 0;
    // The probe found the system: its page is shown.
    virtual void showSystem(const QUrl& home) = 0;
    // The probe did not find it: the fallback page replaces whatever was loading behind the
    // loading view. False when the window does not show it (a page's window: the page decides).
    virtual bool showFallback(const QUrl& page) = 0;
    // A retry's outcome: another fallback page (`page`), or the system back (`home`, loading
    // `url` as a plain GET).
    virtual void navigateToFallback(const QUrl& page) = 0;
    virtual void loadRecovered(const QUrl& home, const QUrl& url) = 0;
    // The fallback page expected in the browser now; empty for none.
    virtual QUrl expectedFallback() const = 0;
    virtual bool showsFallback() const = 0;
    // The fallback page tells how the retries go; a retry of 0 takes that away.
    virtual void showRetry(int retry, int seconds) = 0;
    // The loading view again, in the browser's place, until the start-up has spoken.
    virtual void showLoadingView() = 0;
};

// A client window's start-up: the address file, the lookup of a short code, the probe of the
// system's address, and the choice between the system and the fallback page with its reason;
// the certificate the user may trust on that page; the window coming back by itself (its
// SystemRecovery) and what the retries find. The fetches run off the user-interface thread;
// their results are applied in order, and a result that arrives after the window restarted or
// unloaded is dropped.
class SystemStartup final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(SystemStartup)

public:
    using Fetcher = SystemCheck::Fetcher;

    // `z`, `home` and `pathZ` are the window's own, kept across its loads: the start-up fills
    // them. `boxParent` is the window over the start-up's message boxes.
    SystemStartup(StartupWindow& window, Desktop& desktop, QString& z, QString& home,
                  QString& pathZ, Fetcher fetch, QWidget* boxParent = nullptr,
                  QObject* parent = nullptr);

    // Reads the system's address file and asks the server; the window hears the outcome.
    void start(const CatalogueEntry& entry);
    // The window unloads: late results are dropped, retries stop.
    void stop();

    // The fallback page's "信任此证书并打开" for the certificate the page showed: trusts it when it
    // is the one the last probe was refused, then probes again behind the loading view; else
    // shows the last probe's page again.
    void trustOfferedCertificate(const QByteArray& shownFingerprint);
    // A page of the system failed to load for a reason that may pass: it loads again once the
    // system is back. Any other page ends the waiting, unless the fallback page is the waiting.
    void pageFailed(const QUrl& url);
    void pageEnded();

    // Saves an address the user entered for the system. Empty on success, else why it was not
    // saved. A certificate trusted for the old address is forgotten.
    QString saveAddress(const QString& address);

    // The folders where the system's address file is read and written.
    AddressFile::Folders addressFolders() const;
    // The certificates the user trusted for the window's system.
    QList<TrustedCertificate> trustedCertificates() const;

    SystemRecovery* recovery() const { return m_recovery; }
    const Fetcher& fetcher() const { return m_fetch; }

    // Where fetches run: never on the user-interface thread, and a slow server holds one thread
    // for at most the fetch's deadlines.
    static QThreadPool* fetchPool();

private:
    void resolveShortCode();
    void probeHome();
    // The probe's failure: its fallback page, and the certificate the user may trust.
    QUrl probeFallback(const FetchResult& probe);
    void decide(const QUrl& fallback, bool retries = false);
    void fetchThen(const QString& url, std::function<void(const FetchResult&)> apply);
    SystemCheck::Input checkInput() const;
    // A retry's outcome: the window's address is what the check read and looked up.
    void takeCheck(const SystemCheck::Result& result);
    void retryFailed(const SystemCheck::Result& result);
    void systemBack(const SystemCheck::Result& result, const QUrl& url);
    void retryNeedsUser(const SystemCheck::Result& result);

    StartupWindow& m_window;
    Desktop& m_desktop;
    QString& m_z;
    QString& m_home;
    QString& m_pathZ;
    Fetcher m_fetch;
    QWidget* m_boxParent;
    const CatalogueEntry* m_entry = nullptr; // the window's system, once started
    bool m_running = false;
    int m_generation = 0; // grows at every start and stop; late results are dropped
    SystemRecovery* m_recovery = nullptr;
    // The certificate the last probe was refused, at its place, which the user may trust, and
    // the fallback page that shows it.
    std::optional<TrustedCertificate> m_offeredCertificate;
    QUrl m_offeredPage;
};

} // namespace tolvane
