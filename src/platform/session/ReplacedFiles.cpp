#include "platform/session/ReplacedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace tolvane {

ReplacedFiles::ReplacedFiles(const QStringList& paths, QObject* parent) : QObject(parent) {
    QStringList folders;
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const std::optional<FileIdentity> identity = fileIdentity(absolute);
        if (!identity)
            continue;
        m_files.append({absolute, *identity});
        const QString folder = QFileInfo(absolute).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    if (!folders.isEmpty())
        m_folders.addPaths(folders);
    connect(&m_folders, &QFileSystemWatcher::directoryChanged, this, &ReplacedFiles::check);
}

QStringList ReplacedFiles::paths() const {
    QStringList paths;
    for (const Watched& watched : m_files)
        paths.append(watched.path);
    return paths;
}

void ReplacedFiles::check() {
    if (m_replaced)
        return;
    for (const Watched& watched : m_files) {
        const std::optional<FileIdentity> now = fileIdentity(watched.path);
        if (now && *now != watched.atStart) {
            m_replaced = true;
            // Said once: the folders need no more watching.
            const QStringList folders = m_folders.directories();
            if (!folders.isEmpty())
                m_folders.removePaths(folders);
            Q_EMIT replacedWhileRunning(watched.path);
            return;
        }
    }
}

QStringList ReplacedFiles::programFiles() {
    // The executable as it was started: once it is replaced, the process's own link to it names
    // the old file, which is gone.
    QStringList files{QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()};
    const QDir helpers(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath));
    for (const QString& name :
         {QStringLiteral("QtWebEngineProcess"), QStringLiteral("QtWebEngineProcess.exe")})
        files.append(helpers.filePath(name));
    const QDir resources(QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources"));
    for (const QString& name :
         {QStringLiteral("qtwebengine_resources.pak"), QStringLiteral("icudtl.dat")})
        files.append(resources.filePath(name));
    return files;
}

} // namespace tolvane
