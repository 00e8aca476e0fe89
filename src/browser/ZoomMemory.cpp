#include "browser/ZoomMemory.h"

#include "platform/text/TextFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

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
    const FileResult written = TextFile::replace(m_path, QJsonDocument(kept).toJson());
    if (!written.ok) {
        if (error)
            *error = written.error;
        return false;
    }
    return true;
}

} // namespace tolvane
