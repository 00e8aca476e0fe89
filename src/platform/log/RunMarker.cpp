#include "platform/log/RunMarker.h"

#include "platform/log/LogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tolvane {

RunMarker::RunMarker(QString folder) : m_folder(std::move(folder)) {}

QString RunMarker::path() const {
    return m_folder + QStringLiteral("/running");
}

std::optional<QDateTime> RunMarker::lastAbnormalEnd() const {
    QFile marker(path());
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDateTime started = QDateTime::fromString(QString::fromLatin1(marker.readLine(64)).trimmed(),
                                              Qt::ISODateWithMs);
    if (!started.isValid())
        started = QFileInfo(marker).lastModified();
    const QDateTime lastLine = QFileInfo(LogFile::path(m_folder, 0)).lastModified();
    return lastLine.isValid() && lastLine > started ? lastLine : started;
}

std::optional<QDateTime> RunMarker::begin() {
    const std::optional<QDateTime> abnormalEnd = lastAbnormalEnd();
    QFile marker(path());
    QDir().mkpath(m_folder);
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.write(QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1() + "\n" +
                     QByteArray::number(QCoreApplication::applicationPid()) + "\n");
    return abnormalEnd;
}

void RunMarker::end() {
    QFile::remove(path());
}

} // namespace tolvane
