#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace tolvane {

// The most bytes an installer may have; a larger one is refused as it comes.
inline constexpr qint64 InstallerLimit = 512LL * 1024 * 1024;

// Downloads the installer that the signed release note names into a folder, and keeps it only
// when its SHA-256 is the note's: a file with another hash, a download that fails or is cut
// short, and one larger than the limit leave nothing behind. While it runs the file bears the
// final name plus ".download".
class InstallerDownload final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(InstallerDownload)

public:
    InstallerDownload(QUrl address, QByteArray sha256, QString folder,
                      qint64 limit = InstallerLimit, QObject* parent = nullptr);
    ~InstallerDownload() override;

    void start();

Q_SIGNALS:
    // Bytes received so far, of `total` (-1 while unknown).
    void progress(qint64 received, qint64 total);
    // The end, once: the verified installer's path, or the empty path and why not.
    void finished(const QString& path, const QString& error);

private:
    void received();
    void ended();
    void fail(const QString& error);

    QUrl m_address;
    QByteArray m_sha256;
    QString m_path;
    qint64 m_limit;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_received = 0;
    bool m_done = false;
};

} // namespace tolvane
