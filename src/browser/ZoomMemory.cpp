#include "browser/ZoomMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace tolvane {
namespace {

constexpr char FileName[] = "zoom.json";
// A zoom file is a few lines; anything much bigger is not one of ours.
constexpr qint64 SizeLimit = 64 * 1024;

QJsonObject readKept(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > SizeLimit)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool isUsable(qreal factor) {
    return std::isfinite(factor) && factor >= ZoomMemory::Minimum && factor <= ZoomMemory::Maximum;
}

} // namespace

ZoomMemory::ZoomMemory(const QString& folder)
    : m_path(folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(FileName))) {}

qreal ZoomMemory::bounded(qreal factor) {
    if (!std::isfinite(factor))
        return Default;
    return std::round(qBound(Minimum, factor, Maximum) * 100.0) / 100.0;
}

qreal ZoomMemory::factorFor(const QString& system) const {
    const qreal kept = readKept(m_path).value(system).toDouble(Default);
    return isUsable(kept) ? bounded(kept) : Default;
}

bool ZoomMemory::remember(const QString& system, qreal factor, QString* error) const {
    if (m_path.isEmpty())
        return true;
    QJsonObject kept = readKept(m_path);
    const qreal chosen = bounded(factor);
    if (chosen == Default)
        kept.remove(system);
    else
        kept.insert(system, chosen);
    QDir().mkpath(QFileInfo(m_path).absolutePath()); // a missing folder fails the open below
    QSaveFile file(m_path);
    const QByteArray content = QJsonDocument(kept).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        if (error)
            *error = QDir::toNativeSeparators(m_path) + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace tolvane
