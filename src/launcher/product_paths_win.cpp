#include "launcher/ProductPaths.h"

namespace tolvane::ProductPaths {

QString propertyProgram() {
    return QStringLiteral("D:\\Kelvra软件\\Kelvra物管\\Kelvra物管.exe");
}

QString inventoryProgram(const QString& programFiles) {
    return programFiles + QStringLiteral("\\Tobbin进销存\\Tobbin进销存.exe");
}

QString browserShell(const QString& programFolder) {
    return programFolder + QStringLiteral("\\navro.exe");
}

} // namespace tolvane::ProductPaths
