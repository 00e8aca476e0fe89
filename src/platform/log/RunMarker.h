#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tolvane {

// A mark in the state folder while the program runs: written at the start, removed at a normal
// end. A mark found at the start was left by a run that ended abnormally (killed, crashed, the
// computer off). Only the copy that runs first marks: a later copy ends at once.
class RunMarker final {
public:
    explicit RunMarker(QString folder);

    // When the last run ended, if it ended abnormally: the time its log was last written where
    // that was after it started, else its start. Nothing when the last run ended normally.
    std::optional<QDateTime> lastAbnormalEnd() const;
    // Marks this run; returns lastAbnormalEnd() as it was before.
    std::optional<QDateTime> begin();
    // The run ends normally: the mark goes.
    void end();

    QString path() const;

private:
    QString m_folder;
};

} // namespace tolvane
