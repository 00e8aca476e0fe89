#include "browser/DownloadManager.h"

#include "browser/Download.h"
#include "browser/DownloadRules.h"
#include "platform/desktop/Desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

namespace tolvane {
namespace {

// The final paths of the downloads running in any window, so that two downloads of the same
// name never share one.
QSet<QString>& runningPaths() {
    static QSet<QString> paths;
    return paths;
}

} // namespace

DownloadManager::DownloadManager(Desktop& desktop, QObject* parent)
    : QObject(parent), m_desktop(desktop) {}

DownloadManager::~DownloadManager() {
    for (const QPointer<Download>& download : std::as_const(m_downloads))
        if (download && download->isRunning())
            runningPaths().remove(download->path());
}

void DownloadManager::take(QWebEngineDownloadRequest* request) {
    for (const QPointer<Download>& known : std::as_const(m_downloads)) {
        if (known && known->isRunning() && known->id() == request->id()) {
            // A download the engine resumes keeps its name.
            const QFileInfo target(known->path());
            request->setDownloadDirectory(target.absolutePath());
            request->setDownloadFileName(target.fileName());
            request->accept();
            known->resumeWith(request);
            return;
        }
    }
    const QString folder = m_desktop.downloadFolder();
    QDir().mkpath(folder);
    request->setDownloadDirectory(folder);
    request->setDownloadFileName(
        DownloadRules::freeFileName(folder, request->downloadFileName(), runningPaths()));
    request->accept();
    auto* download = new Download(request, this);
    m_downloads.append(download);
    runningPaths().insert(download->path());
    connect(download, &Download::finished, this, [this, download] {
        runningPaths().remove(download->path());
        Q_EMIT finished(download);
    });
    Q_EMIT started(download);
}

QList<Download*> DownloadManager::downloads() const {
    QList<Download*> all;
    for (const QPointer<Download>& download : m_downloads)
        if (download)
            all.append(download);
    return all;
}

void DownloadManager::letGo(Download* download) {
    if (!download || download->isRunning())
        return;
    m_downloads.removeAll(download);
    download->deleteLater();
}

bool DownloadManager::open(Download* download) {
    // Asked again at the click: the file may have changed since the download ended.
    if (!download || download->state() != Download::State::Done ||
        DownloadRules::isProgram(download->path()))
        return false;
    return m_desktop.openFile(download->path());
}

void DownloadManager::showInFolder(Download* download) {
    if (download)
        m_desktop.showInFolder(download->path());
}

} // namespace tolvane
