#include "launcher/ProductPaths.h"

namespace tolvane::ProductPaths {

QString propertyProgram() {
    return QStringLiteral("/opt/Kelvra软件/Kelvra物管/Kelvra物管");
}

QString inventoryProgram(const QString& programFiles) {
    return programFiles + QStringLiteral("/Tobbin进销存/Tobbin进销存");
}

QString browserShell(const QString& programFolder) {
    return programFolder + QStringLiteral("/navro");
}

} // namespace tolvane::ProductPaths
