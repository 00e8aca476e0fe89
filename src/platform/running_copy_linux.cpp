#include "platform/RunningCopy.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace tolvane {

// Qt hands out the runtime folder only when it belongs to the user and nobody else may enter
// it, so no other user can listen on the socket or reach it.
QString RunningCopy::userChannel() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("tolvane-%1.socket").arg(geteuid()));
}

} // namespace tolvane
