#include "platform/session/ProcessMemory.h"

#include <QFile>

namespace tolvane {

qint64 processMemory(qint64 pid) {
    if (pid <= 0)
        return -1;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // "VmRSS:     123456 kB"
    for (QByteArray line; !(line = status.readLine(256)).isEmpty();) {
        if (!line.startsWith("VmRSS:"))
            continue;
        bool ok = false;
        const qint64 kib = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kib * 1024 : -1;
    }
    return -1;
}

} // namespace tolvane
