#include "platform/desktop/InstallerTrust.h"

#include "platform/win/Authenticode.h"

#include <QDir>

namespace tolvane {

InstallerTrust installerTrust(const QString& path) {
    const win::SignatureCheck check =
        win::checkSignature(QDir::toNativeSeparators(path).toStdWString());
    if (check.trusted)
        return {true, QString()};
    return {false, QStringLiteral("安装程序的数字签名无效或不受信任（0x%1）")
                       .arg(static_cast<quint32>(check.status), 8, 16, QLatin1Char('0'))};
}

} // namespace tolvane
