#include "client/TraySystems.h"

#include "core/SystemCatalogue.h"

#include <QDir>
#include <QFile>

namespace tolvane::TraySystems {
namespace {

QString filePath(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(FileName));
}

} // namespace

QStringList read(const QString& folder) {
    QFile file(filePath(folder));
    if (folder.isEmpty() || !TextFile::isRegularFile(file.fileName()) ||
        !file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    for (const QByteArray& line : file.read(64 * 1024).split('\n')) {
        const QString key = QString::fromUtf8(line.trimmed());
        if (!key.isEmpty() && SystemCatalogue::lookup(key).key == key && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

FileResult write(const QString& folder, const QStringList& keys) {
    if (folder.isEmpty())
        return {};
    const QString path = filePath(folder);
    if (keys.isEmpty())
        return TextFile::remove(path);
    return TextFile::replace(path, (keys.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

} // namespace tolvane::TraySystems
