#pragma once

#include "platform/log/LogFile.h"

#include <QStringList>

namespace tolvane {

// The program's log while it runs: a Qt message handler takes each line of the program's own
// areas (categories "tolvane.*"), and a thread of its own writes them to the log file, so the
// user-interface thread never waits for the disk. Messages of other categories go where they
// went before. One per process, made in main().
class ProgramLog final {
public:
    // Lines waiting for the writer beyond this are dropped (and counted) rather than held.
    static constexpr int MostPending = 10000;

    // `verbose`: the areas' debug lines too.
    ProgramLog(const QString& folder, bool verbose, qint64 limit = LogFile::DefaultLimit);
    // Writes what is still waiting and stops the writer.
    ~ProgramLog();
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    // The last lines of this run (at most the report's number), oldest first; empty when no
    // log runs.
    static QStringList recentLines();
    // Waits until the writer has written every line given so far (for tests and the end).
    static void flush();
};

// The user's state folder for the program, where its log is: $XDG_STATE_HOME/Kelvra/Tolvane
// (~/.local/state/Kelvra/Tolvane) on Linux, %LOCALAPPDATA%\Kelvra\Tolvane on Windows.
QString userStateFolder();

} // namespace tolvane
