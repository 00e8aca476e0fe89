#include "launcher/ProductPaths.h"
#include "platform/win/ProgramFolders.h"

#include <string>
#include <vector>

namespace tolvane::ProductPaths {

QString propertyProgram() {
    return QStringLiteral("D:\\Kelvra软件\\Kelvra物管\\Kelvra物管.exe");
}

// The inventory program is a 32-bit program: on 64-bit Windows it is installed in the 32-bit
// program folder, which only a 64-bit program sees as "ProgramFiles(x86)". Older or 64-bit
// installations are in "ProgramFiles".
QStringList programFilesVariables() {
    return {QStringLiteral("ProgramFiles(x86)"), QStringLiteral("ProgramFiles")};
}

QString inventoryProgram(const QStringList& programFiles) {
    std::vector<std::wstring> folders;
    for (const QString& folder : programFiles)
        folders.push_back(folder.toStdWString());
    return QString::fromStdWString(win::installedProgram(
        folders, QStringLiteral("\\Tobbin进销存\\Tobbin进销存.exe").toStdWString()));
}

QString browserShell(const QString& programFolder) {
    return programFolder + QStringLiteral("\\navro.exe");
}

} // namespace tolvane::ProductPaths
