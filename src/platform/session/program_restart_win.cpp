#include "platform/session/ProgramRestart.h"

#include <QProcess>

namespace tolvane {

bool runInstead(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace tolvane
