#include "client/Updates.h"

#include "platform/desktop/Desktop.h"

namespace tolvane {

// The package comes from the maker's apt repository, which the package installed as a source;
// the system's package manager brings the new version with the administrator's password.
void installUpdate(Desktop& desktop, QWidget* parent, const ReleaseManifest&) {
    desktop.messageBox(parent,
                       QStringLiteral("新版本由系统的软件更新安装。请在终端中运行以下命令：\r\r"
                                      "sudo apt-get update && sudo apt-get install "
                                      "--only-upgrade tolvane"),
                       Buttons::Ok, BoxIcon::Information, QStringLiteral("更新"));
}

} // namespace tolvane
