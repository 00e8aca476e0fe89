#include "platform/desktop/FileManager.h"

#include <QDir>
#include <QProcess>

namespace tolvane {

bool revealInFileManager(const QString& path) {
    // Explorer opens the folder with the file selected.
    return QProcess::startDetached(QStringLiteral("explorer.exe"),
                                   {QStringLiteral("/select,"), QDir::toNativeSeparators(path)});
}

} // namespace tolvane
