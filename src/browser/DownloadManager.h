#pragma once

#include "browser/Download.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWebEngineDownloadRequest;

namespace tolvane {

class Desktop;

// The downloads of one client window: each is saved to the user's Downloads folder under a
// name that overwrites nothing (nor another download still running), and followed until it
// ends. The downloads outlive the window's browser, so a reload does not lose sight of them.
class DownloadManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(DownloadManager)

public:
    DownloadManager(Desktop& desktop, QObject* parent);
    ~DownloadManager() override;

    // Saves what a page of the window asked to download.
    void take(QWebEngineDownloadRequest* request);
    // The downloads taken, the finished ones included, until they are let go.
    QList<Download*> downloads() const;
    // Forgets a finished download.
    void letGo(Download* download);

    // Opens the finished file with the desktop's program for it; false for a program or
    // script, which is never opened from the window, and for a download not done.
    bool open(Download* download);
    // Shows the folder that holds the download.
    void showInFolder(Download* download);

Q_SIGNALS:
    void started(tolvane::Download* download);
    void finished(tolvane::Download* download);

private:
    Desktop& m_desktop;
    QList<QPointer<Download>> m_downloads;
};

} // namespace tolvane
