#include "browser/PdfFontRules.h"

#include "core/LogAreas.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tolvane::PdfFontRules {

namespace {

// The file fontconfig would load: FONTCONFIG_FILE, a name on FONTCONFIG_PATH, else fonts.conf in
// its folder. Found by hand: asking fontconfig would load its configuration now, for good.
QString machineConfiguration() {
    const QString given = qEnvironmentVariable("FONTCONFIG_FILE", QStringLiteral("fonts.conf"));
    if (QDir::isAbsolutePath(given))
        return QFileInfo::exists(given) ? given : QString();
    QStringList folders = qEnvironmentVariable("FONTCONFIG_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QStringLiteral("/etc/fonts");
    for (const QString& folder : folders) {
        const QString path = QDir(folder).absoluteFilePath(given);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

} // namespace

void install(const QString& folder) {
    const QString file = QDir(folder).filePath(QStringLiteral("pdf-fonts.conf"));
    // A copy this one started (a restart) inherits the setting, and the file already includes
    // the machine's configuration.
    if (qEnvironmentVariable("FONTCONFIG_FILE") == file)
        return;
    const QString machine = machineConfiguration();
    if (machine.isEmpty())
        return;
    QSaveFile out(file);
    if (!QDir().mkpath(folder) || !out.open(QIODevice::WriteOnly) ||
        out.write(configuration(machine)) < 0 || !out.commit()) {
        qCWarning(log::renderer, "the font rules for PDF documents could not be written to %s",
                  qUtf8Printable(file));
        return;
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file));
}

} // namespace tolvane::PdfFontRules
