#pragma once

#include "platform/session/FileIdentity.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QStringList>

namespace tolvane {

// Notices when files the running program depends on are replaced under it, as a package upgrade
// replaces them: another file now stands under the name (renamed over it, or deleted and made
// again). A file written or touched in place is the same file and counts for nothing; a file
// that is gone and not back yet counts only once one stands there again. The folders are watched
// for names coming and going, and `check()` looks again when asked; nothing polls.
class ReplacedFiles final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ReplacedFiles)

public:
    // Watches those of `paths` that name a file now.
    explicit ReplacedFiles(const QStringList& paths, QObject* parent = nullptr);

    // The files watched.
    QStringList paths() const;
    // Whether one of them has been replaced since the start.
    bool replaced() const { return m_replaced; }

    // The program's own files that an upgrade replaces: its executable, and the browser engine's
    // helper program and resources (those that exist here).
    static QStringList programFiles();

public Q_SLOTS:
    // Looks at the files again.
    void check();

Q_SIGNALS:
    // The first file found replaced; said once.
    void replacedWhileRunning(const QString& path);

private:
    struct Watched {
        QString path;
        FileIdentity atStart;
    };

    QList<Watched> m_files;
    QFileSystemWatcher m_folders;
    bool m_replaced = false;
};

} // namespace tolvane
