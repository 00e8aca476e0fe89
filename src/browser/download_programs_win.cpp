#include "browser/DownloadRules.h"

#include <QFileInfo>

namespace tolvane::DownloadRules {

bool isProgram(const QString& path) {
    // Windows decides by the extension alone; the program's list holds more than PATHEXT.
    return hasProgramExtension(QFileInfo(path).fileName());
}

} // namespace tolvane::DownloadRules
