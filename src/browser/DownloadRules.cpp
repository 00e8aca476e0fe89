#include "browser/DownloadRules.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <array>

namespace tolvane::DownloadRules {
namespace {

// What Windows runs, or hands to a program that runs it, when the file is opened.
constexpr std::array ProgramExtensions = {
    "exe",    "msi",  "msp",  "com",          "scr",         "pif",
    "bat",    "cmd",  "ps1",  "psm1",         "psd1",        "vbs",
    "vbe",    "js",   "jse",  "wsf",          "wsh",         "wsc",
    "hta",    "cpl",  "msc",  "jar",          "lnk",         "url",
    "reg",    "inf",  "scf",  "sct",          "application", "appref-ms",
    "gadget", "msix", "appx", "appinstaller", "library-ms",  "settingcontent-ms",
    "mht",    "chm"};

QString sizeText(double bytes) {
    static const std::array units = {"B", "KB", "MB", "GB", "TB"};
    std::size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < units.size()) {
        bytes /= 1024;
        ++unit;
    }
    return unit == 0
               ? QStringLiteral("%1 B").arg(static_cast<qint64>(bytes))
               : QStringLiteral("%1 %2").arg(bytes, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

} // namespace

QString freeFileName(const QString& folder, const QString& suggested, const QSet<QString>& taken) {
    QString clean = QFileInfo(suggested).fileName().trimmed();
    // A name of dots alone is no name.
    if (clean.isEmpty() || clean.count(QLatin1Char('.')) == clean.size())
        clean = QStringLiteral("download");
    const QFileInfo wanted(clean);
    const QString base = wanted.completeBaseName();
    const QString suffix =
        wanted.suffix().isEmpty() ? QString() : QLatin1Char('.') + wanted.suffix();
    const QDir dir(folder);
    const auto inUse = [&](const QString& name) {
        const QString path = dir.filePath(name);
        return QFileInfo::exists(path) || QFileInfo::exists(partialPath(path)) ||
               taken.contains(path);
    };
    QString name = clean;
    for (int n = 1; inUse(name); ++n)
        name = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    return name;
}

QString partialPath(const QString& finalPath) {
    return finalPath + QStringLiteral(".download");
}

bool hasProgramExtension(const QString& name) {
    // Windows drops dots and spaces at the end of a name: "setup.exe. " is "setup.exe".
    QString trimmed = name;
    while (trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char(' ')))
        trimmed.chop(1);
    const QString suffix = QFileInfo(trimmed).suffix().toLower();
    for (const char* extension : ProgramExtensions)
        if (suffix == QLatin1String(extension))
            return true;
    return false;
}

QString amountText(qint64 received, qint64 total) {
    const QString got = sizeText(static_cast<double>(received));
    return total < 0 ? got : got + QStringLiteral(" / ") + sizeText(static_cast<double>(total));
}

QString speedText(double bytesPerSecond) {
    return sizeText(bytesPerSecond) + QStringLiteral("/秒");
}

void TransferRate::add(Clock::time_point when, qint64 received) {
    m_samples.emplace_back(when, received);
    // One sample older than the span stays, so the span is always covered.
    while (m_samples.size() > 2 && when - m_samples[1].first >= Span)
        m_samples.pop_front();
}

double TransferRate::bytesPerSecond() const {
    if (m_samples.size() < 2)
        return 0;
    const auto& [firstTime, firstBytes] = m_samples.front();
    const auto& [lastTime, lastBytes] = m_samples.back();
    const double seconds = std::chrono::duration<double>(lastTime - firstTime).count();
    return seconds > 0 ? static_cast<double>(lastBytes - firstBytes) / seconds : 0;
}

} // namespace tolvane::DownloadRules
