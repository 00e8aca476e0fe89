#pragma once

#include "platform/text/TextFile.h"

#include <QDateTime>
#include <QString>

namespace tolvane {

// What the program remembers of the checks for a new version, in the user's configuration
// folder: when the last check in the background ran, and the version the user chose to skip.
// A file that cannot be read counts as empty.
class UpdateState final {
public:
    explicit UpdateState(const QString& userConfigFolder);

    QDateTime lastCheck() const;
    QString skippedVersion() const;
    FileResult setLastCheck(const QDateTime& when);
    FileResult setSkippedVersion(const QString& version);

    static constexpr char FileName[] = "updates.json";

private:
    FileResult write(const QString& key, const QString& value);

    QString m_path;
};

// Whether the administrator turned the checks off: a file beside the program (where the
// address files preset for everyone lie) whose first line is "off".
bool updateChecksTurnedOff(const QString& programFolder);
inline constexpr char UpdateSwitchFileName[] = "update-check.txt";

} // namespace tolvane
