#include "platform/log/ProgramLog.h"

#include <QDir>

namespace tolvane {

QString userStateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory specification ignores a relative path.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Kelvra/Tolvane");
}

} // namespace tolvane
