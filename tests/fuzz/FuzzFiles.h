#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace tolvane::fuzz {

inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A folder of the run's own, where a target puts the file the program reads.
inline QString folder() {
    static QTemporaryDir dir;
    return dir.path();
}

// Writes `contents` as `name` in folder(), for the program to read; returns its path.
inline QString writeFile(const QString& name, const QByteArray& contents) {
    const QString path = folder() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
    return path;
}

} // namespace tolvane::fuzz
