// The Windows installer that the release note names, downloaded from a loopback server: kept only
// with the note's SHA-256, nothing left behind otherwise.
#include "LoopbackServer.h"
#include "net/InstallerDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

TEST(InstallerDownload, KeptOnlyWithTheNotesHash) {
    LoopbackServer server;
    const QByteArray installer = QByteArray("MZ").append(QByteArray(200 * 1024, 'x'));
    const QByteArray rightHash = QCryptographicHash::hash(installer, QCryptographicHash::Sha256);
    QByteArray oneByteOff = installer;
    oneByteOff[1000] = 'y';
    const struct {
        const char* what;
        QByteArray body;
        int status;
        bool noLength;
        qint64 limit;
        QByteArray sha256;
        const char* error; // a part of the reason; none when kept
    } cases[] = {
        {"the right file", installer, 200, false, InstallerLimit, rightHash, nullptr},
        {"one byte changed", oneByteOff, 200, false, InstallerLimit, rightHash, "校验值"},
        {"larger than the limit", installer, 200, false, 100 * 1024, rightHash, "过大"},
        {"larger than the limit, length unknown", installer, 200, true, 100 * 1024, rightHash,
         "过大"},
        {"not there", "不存在", 404, false, InstallerLimit, rightHash, "下载失败"},
        {"no hash in the note", installer, 200, false, InstallerLimit, QByteArray(), "校验值"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer::Route route;
        route.status = c.status;
        route.body = c.body;
        route.noLength = c.noLength;
        route.contentType = "application/octet-stream";
        server.setRoute(QStringLiteral("/tolvane-0.2.0.exe"), route);
        QTemporaryDir folder;
        InstallerDownload download(QUrl(server.origin() + QStringLiteral("/tolvane-0.2.0.exe")),
                                   c.sha256, folder.path(), c.limit);
        QSignalSpy finished(&download, &InstallerDownload::finished);
        QSignalSpy progress(&download, &InstallerDownload::progress);
        download.start();
        ASSERT_TRUE(finished.size() == 1 || finished.wait(15000));
        const QString path = finished.at(0).at(0).toString();
        const QString error = finished.at(0).at(1).toString();
        const QStringList left = QDir(folder.path()).entryList(QDir::Files);
        if (!c.error) {
            EXPECT_EQ(path, folder.filePath(QStringLiteral("tolvane-0.2.0.exe")));
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), installer);
            EXPECT_EQ(left, QStringList{QStringLiteral("tolvane-0.2.0.exe")});
            ASSERT_FALSE(progress.isEmpty());
            EXPECT_EQ(progress.last().at(0).toLongLong(), installer.size());
        } else {
            EXPECT_TRUE(path.isEmpty());
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
            EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
        }
        EXPECT_EQ(finished.size(), 1);
    }
}
