#include "platform/session/ProgramRestart.h"

#include <QFile>

#include <unistd.h>

#include <vector>

namespace tolvane {

bool runInstead(const QString& program, const QStringList& arguments) {
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> encoded{path};
    for (const QString& argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(path.constData(), argv.data());
    return false; // only when the program could not be run
}

} // namespace tolvane
