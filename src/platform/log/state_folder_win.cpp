#include "platform/log/ProgramLog.h"

#include <QDir>

namespace tolvane {

QString userStateFolder() {
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/AppData/Local");
    return QDir::fromNativeSeparators(base) + QStringLiteral("/Kelvra/Tolvane");
}

} // namespace tolvane
