#include "browser/Download.h"

#include "core/LogAreas.h"

#include <QDir>
#include <QFile>
#include <QWebEngineDownloadRequest>

namespace tolvane {
namespace {

QString failureText(QWebEngineDownloadRequest::DownloadInterruptReason reason) {
    using R = QWebEngineDownloadRequest;
    switch (reason) {
    case R::FileFailed:
    case R::FileAccessDenied:
    case R::FileNameTooLong:
    case R::FileTooLarge:
    case R::FileTransientError:
    case R::FileTooShort:
    case R::FileHashMismatch:
        return QStringLiteral("文件无法写入");
    case R::FileNoSpace:
        return QStringLiteral("磁盘空间不足");
    case R::FileVirusInfected:
    case R::FileBlocked:
    case R::FileSecurityCheckFailed:
        return QStringLiteral("文件被系统拦截");
    case R::NetworkFailed:
    case R::NetworkDisconnected:
        return QStringLiteral("网络连接中断");
    case R::NetworkTimeout:
        return QStringLiteral("网络超时");
    case R::NetworkServerDown:
        return QStringLiteral("服务器无法连接");
    case R::NetworkInvalidRequest:
    case R::ServerFailed:
    case R::ServerBadContent:
    case R::ServerUnauthorized:
    case R::ServerCertProblem:
    case R::ServerForbidden:
    case R::ServerUnreachable:
        return QStringLiteral("服务器出错");
    case R::UserCanceled:
        return QStringLiteral("已取消");
    case R::NoReason:
        break;
    }
    return QStringLiteral("下载中断");
}

} // namespace

Download::Download(QWebEngineDownloadRequest* request, QObject* parent)
    : QObject(parent), m_fileName(request->downloadFileName()), m_url(request->url()),
      m_path(QDir(request->downloadDirectory()).filePath(request->downloadFileName())) {
    qCInfo(log::downloads, "started: %s from %s, %lld bytes announced", qUtf8Printable(m_fileName),
           qUtf8Printable(log::safeAddress(m_url.toString())),
           static_cast<long long>(request->totalBytes()));
    follow(request);
}

void Download::resumeWith(QWebEngineDownloadRequest* request) {
    if (request != m_request)
        follow(request);
}

void Download::follow(QWebEngineDownloadRequest* request) {
    if (m_request)
        disconnect(m_request, nullptr, this, nullptr);
    m_request = request;
    m_id = request->id();
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, &Download::update);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, &Download::update);
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, &Download::update);
    connect(request, &QObject::destroyed, this, [this] {
        if (isRunning())
            end(State::Failed);
    });
    update();
}

void Download::update() {
    if (!m_request || !isRunning())
        return;
    m_received = m_request->receivedBytes();
    m_total = m_request->totalBytes();
    m_rate.add(DownloadRules::TransferRate::Clock::now(), m_received);
    // The engine resumes a download that broke off a few times by itself, the download in
    // progress meanwhile; one it gives up on is interrupted, though not finished (it could be
    // resumed by hand).
    if (!m_request->isFinished() &&
        m_request->state() != QWebEngineDownloadRequest::DownloadInterrupted) {
        Q_EMIT progressed();
        return;
    }
    switch (m_request->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        end(State::Done);
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        end(State::Cancelled);
        break;
    default:
        m_failure = failureText(m_request->interruptReason());
        end(State::Failed);
        break;
    }
}

void Download::cancel() {
    if (m_request && isRunning())
        m_request->cancel();
}

void Download::end(State state) {
    m_state = state;
    if (state != State::Done) {
        // What the engine wrote so far goes: nothing half-done stays in the user's folder.
        QFile::remove(DownloadRules::partialPath(m_path));
    } else if (m_total < 0) {
        m_total = m_received;
    }
    qCInfo(log::downloads, "%s: %s, %lld bytes",
           state == State::Done ? "done"
           : state == State::Cancelled
               ? "cancelled"
               : qUtf8Printable(QStringLiteral("failed (%1)").arg(m_failure)),
           qUtf8Printable(m_fileName), static_cast<long long>(m_received));
    Q_EMIT finished();
}

} // namespace tolvane
