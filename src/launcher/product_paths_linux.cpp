#include "launcher/ProductPaths.h"

namespace tolvane::ProductPaths {

QString propertyProgram() {
    return QStringLiteral("/opt/Kelvra软件/Kelvra物管/Kelvra物管");
}

QStringList programFilesVariables() {
    return {QStringLiteral("ProgramFiles")};
}

QString inventoryProgram(const QStringList& programFiles) {
    return programFiles.value(0) + QStringLiteral("/Tobbin进销存/Tobbin进销存");
}

QString browserShell(const QString& programFolder) {
    return programFolder + QStringLiteral("/navro");
}

} // namespace tolvane::ProductPaths
