#pragma once

#include "browser/DownloadRules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QWebEngineDownloadRequest;

namespace tolvane {

// One download of a client window, from the moment it was accepted to its end.
class Download final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(Download)

public:
    enum class State { Running, Done, Failed, Cancelled };

    // Follows `request`, which has been given its folder and final name and is accepted.
    Download(QWebEngineDownloadRequest* request, QObject* parent);

    State state() const { return m_state; }
    bool isRunning() const { return m_state == State::Running; }
    QString fileName() const { return m_fileName; }
    QUrl url() const { return m_url; }
    // The file's final path, where it is once done.
    QString path() const { return m_path; }
    qint64 received() const { return m_received; }
    // The size in bytes, -1 while unknown.
    qint64 total() const { return m_total; }
    double bytesPerSecond() const { return m_rate.bytesPerSecond(); }
    // Why it failed, for the user.
    QString failure() const { return m_failure; }

    // Stops a running download; it ends as cancelled.
    void cancel();

    // The engine's number for the download, which a resumed download keeps.
    quint32 id() const { return m_id; }
    // The engine resumes a download that broke off (up to a few times) with a request of its
    // own: the download goes on with that one.
    void resumeWith(QWebEngineDownloadRequest* request);

Q_SIGNALS:
    void progressed();
    // Done, failed or cancelled.
    void finished();

private:
    void update();
    void end(State state);

    void follow(QWebEngineDownloadRequest* request);

    QPointer<QWebEngineDownloadRequest> m_request;
    quint32 m_id = 0;
    State m_state = State::Running;
    QString m_fileName;
    QUrl m_url;
    QString m_path;
    qint64 m_received = 0;
    qint64 m_total = -1;
    QString m_failure;
    DownloadRules::TransferRate m_rate;
};

} // namespace tolvane
