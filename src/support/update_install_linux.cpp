#include "support/Updates.h"

#include "core/LogAreas.h"
#include "platform/desktop/Desktop.h"
#include "platform/packages/PackageKitUpdate.h"

#include <QPointer>
#include <QWidget>

namespace tolvane {
namespace {

QString stepText(PackageKitUpdate::Step step, int percent) {
    QString text;
    switch (step) {
    case PackageKitUpdate::Step::Refresh:
        text = QStringLiteral("正在更新：刷新软件源");
        break;
    case PackageKitUpdate::Step::Resolve:
        text = QStringLiteral("正在更新：查找新版本");
        break;
    case PackageKitUpdate::Step::Update:
        text = QStringLiteral("正在更新：安装新版本");
        break;
    }
    return percent < 0 ? text + QStringLiteral("…") : text + QStringLiteral(" %1%").arg(percent);
}

} // namespace

// The package comes from the maker's apt repository, which the package installed as a source:
// the system's package manager (PackageKit) brings the new version, asking for the
// administrator's password itself. Without PackageKit the box names the command.
void installUpdate(Updates& updates, Desktop& desktop, QWidget* parent, const ReleaseManifest&) {
    const QString address = updates.settings().packageManagerBus;
    const QDBusConnection bus =
        address.isEmpty()
            ? QDBusConnection::systemBus()
            : QDBusConnection::connectToBus(address, QStringLiteral("tolvane-packages"));
    if (!PackageKitUpdate::available(bus)) {
        qCInfo(log::updates, "update: no PackageKit on the system bus, the command is shown");
        desktop.messageBox(parent,
                           QStringLiteral("新版本由系统的软件更新安装。请在终端中运行以下命令：\r\r"
                                          "sudo apt-get update && sudo apt-get install "
                                          "--only-upgrade tolvane"),
                           Buttons::Ok, BoxIcon::Information, QStringLiteral("更新"));
        return;
    }
    qCInfo(log::updates, "update: handed to PackageKit");
    auto* update = new PackageKitUpdate(QStringLiteral("tolvane"), bus, &updates);
    QObject::connect(update, &PackageKitUpdate::progress, &updates,
                     [&updates](PackageKitUpdate::Step step, int percent) {
                         updates.installProgress(stepText(step, percent));
                     });
    QPointer<QWidget> asking(parent);
    QObject::connect(update, &PackageKitUpdate::finished, &updates,
                     [&updates, &desktop, update, asking](bool installed, const QString& reason) {
                         update->deleteLater();
                         updates.installProgress(QString());
                         if (installed) {
                             qCInfo(log::updates, "update: installed by PackageKit");
                             return;
                         }
                         qCInfo(log::updates, "update failed: %s", qUtf8Printable(reason));
                         desktop.messageBox(asking, QStringLiteral("无法更新：") + reason,
                                            Buttons::Ok, BoxIcon::Information,
                                            QStringLiteral("更新"));
                     });
    update->start();
}

} // namespace tolvane
