#include "browser/DownloadRules.h"

#include <QFileInfo>

namespace tolvane::DownloadRules {

bool isProgram(const QString& path) {
    const QFileInfo file(path);
    // A desktop entry starts whatever its Exec line says; a file with the run bit runs itself;
    // a Windows program may run through a compatibility layer.
    return file.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0 ||
           (file.isFile() && file.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                   QFileDevice::ExeOther)) ||
           hasProgramExtension(file.fileName());
}

} // namespace tolvane::DownloadRules
