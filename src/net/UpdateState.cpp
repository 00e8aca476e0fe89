#include "net/UpdateState.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tolvane {
namespace {

QJsonObject readObject(const QString& path) {
    QFile file(path);
    if (!TextFile::isRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.read(16 * 1024)).object();
}

} // namespace

UpdateState::UpdateState(const QString& userConfigFolder)
    : m_path(userConfigFolder.isEmpty()
                 ? QString()
                 : QDir(userConfigFolder).filePath(QString::fromLatin1(FileName))) {}

QDateTime UpdateState::lastCheck() const {
    if (m_path.isEmpty())
        return {};
    return QDateTime::fromString(readObject(m_path).value(QLatin1String("checked")).toString(),
                                 Qt::ISODate);
}

QString UpdateState::skippedVersion() const {
    if (m_path.isEmpty())
        return {};
    return readObject(m_path).value(QLatin1String("skipped")).toString();
}

FileResult UpdateState::setLastCheck(const QDateTime& when) {
    return write(QStringLiteral("checked"), when.toUTC().toString(Qt::ISODate));
}

FileResult UpdateState::setSkippedVersion(const QString& version) {
    return write(QStringLiteral("skipped"), version);
}

FileResult UpdateState::write(const QString& key, const QString& value) {
    if (m_path.isEmpty())
        return {};
    QJsonObject state = readObject(m_path);
    state.insert(key, value);
    return TextFile::replace(m_path, QJsonDocument(state).toJson());
}

bool updateChecksTurnedOff(const QString& programFolder) {
    const FileResult line = TextFile::readFirstLine(
        QDir(programFolder).filePath(QString::fromLatin1(UpdateSwitchFileName)));
    return line.ok && line.text.trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0;
}

} // namespace tolvane
