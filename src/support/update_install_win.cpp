#include "support/Updates.h"

#include "core/LogAreas.h"
#include "net/InstallerDownload.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/InstallerTrust.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

namespace tolvane {

// The installer the signed release note names is downloaded with progress, kept only with the
// note's SHA-256, and run only when Windows trusts its Authenticode signature: nothing
// unverified runs.
void installUpdate(Updates& updates, Desktop& desktop, QWidget* parent,
                   const ReleaseManifest& manifest) {
    QPointer<QWidget> asking(parent);
    const auto refuse = [&desktop, asking](const QString& why) {
        qCInfo(log::updates, "update failed: %s", qUtf8Printable(why));
        desktop.messageBox(asking, QStringLiteral("无法更新：") + why, Buttons::Ok,
                           BoxIcon::Information, QStringLiteral("更新"));
    };
    if (manifest.windowsInstaller.isEmpty()) {
        refuse(QStringLiteral("此版本没有Windows安装程序"));
        return;
    }
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QStringLiteral("/Tolvane");
    QDir().mkpath(folder);
    auto* download = new InstallerDownload(manifest.windowsInstaller, manifest.windowsSha256,
                                           folder, InstallerLimit, &updates);
    QObject::connect(download, &InstallerDownload::progress, &updates,
                     [&updates](qint64 received, qint64 total) {
                         updates.installProgress(
                             total > 0
                                 ? QStringLiteral("正在下载新版本 %1%").arg(received * 100 / total)
                                 : QStringLiteral("正在下载新版本…"));
                     });
    QObject::connect(
        download, &InstallerDownload::finished, &updates,
        [&updates, &desktop, download, refuse](const QString& path, const QString& error) {
            download->deleteLater();
            updates.installProgress(QString());
            if (path.isEmpty()) {
                refuse(error);
                return;
            }
            const InstallerTrust trust = installerTrust(path);
            if (!trust.trusted) {
                QFile::remove(path);
                refuse(trust.why);
                return;
            }
            qCInfo(log::updates, "update: the verified installer runs");
            if (!desktop.startProgram(path, {}))
                refuse(QStringLiteral("无法启动安装程序"));
        });
    qCInfo(log::updates, "update: downloading the installer");
    download->start();
}

} // namespace tolvane
