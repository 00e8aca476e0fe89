#include "platform/desktop/InstallerTrust.h"

namespace tolvane {

InstallerTrust installerTrust(const QString&) {
    return {false, QStringLiteral("此系统不运行安装程序")};
}

} // namespace tolvane
