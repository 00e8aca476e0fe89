#include "net/InstallerDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tolvane {
namespace {

// The installer's name from its address; a name that could lead elsewhere is not taken.
QString installerName(const QUrl& address) {
    const QString name = address.fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return QStringLiteral("tolvane-setup.exe");
    return name;
}

// No read of the installer waits longer than this for bytes.
constexpr int TransferTimeoutMs = 30000;

} // namespace

InstallerDownload::InstallerDownload(QUrl address, QByteArray sha256, QString folder, qint64 limit,
                                     QObject* parent)
    : QObject(parent), m_address(std::move(address)), m_sha256(std::move(sha256)),
      m_path(QDir(folder).filePath(installerName(m_address))), m_limit(limit) {}

InstallerDownload::~InstallerDownload() {
    if (m_reply)
        m_reply->abort();
    if (!m_done && !m_file.fileName().isEmpty())
        m_file.remove();
}

void InstallerDownload::start() {
    if (m_sha256.size() != 32) {
        fail(QStringLiteral("发布说明中没有安装程序的校验值"));
        return;
    }
    QFile::remove(m_path);
    m_file.setFileName(m_path + QStringLiteral(".download"));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("无法写入 ") + m_file.fileName() + QStringLiteral("：") +
             m_file.errorString());
        return;
    }
    QNetworkRequest request(m_address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &InstallerDownload::received);
    connect(m_reply, &QNetworkReply::finished, this, &InstallerDownload::ended);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 done, qint64 total) {
        if (total > m_limit) {
            fail(QStringLiteral("安装程序过大"));
            return;
        }
        if (!m_done)
            Q_EMIT progress(done, total);
    });
}

void InstallerDownload::received() {
    if (m_done || !m_reply)
        return;
    const QByteArray bytes = m_reply->readAll();
    m_received += bytes.size();
    if (m_received > m_limit) {
        fail(QStringLiteral("安装程序过大"));
        return;
    }
    m_hash.addData(bytes);
    if (m_file.write(bytes) != bytes.size())
        fail(QStringLiteral("无法写入 ") + m_file.fileName() + QStringLiteral("：") +
             m_file.errorString());
}

void InstallerDownload::ended() {
    if (m_done || !m_reply)
        return;
    received();
    if (m_done)
        return;
    m_reply->deleteLater();
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("下载失败：") + m_reply->errorString());
        return;
    }
    if (m_hash.result() != m_sha256) {
        fail(QStringLiteral("安装程序的校验值与发布说明不符"));
        return;
    }
    m_file.close();
    if (!m_file.rename(m_path)) {
        fail(QStringLiteral("无法保存 ") + m_path);
        return;
    }
    m_done = true;
    Q_EMIT finished(m_path, QString());
}

void InstallerDownload::fail(const QString& error) {
    if (m_done)
        return;
    m_done = true;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (!m_file.fileName().isEmpty()) {
        m_file.close();
        m_file.remove();
    }
    Q_EMIT finished(QString(), error);
}

} // namespace tolvane
