#pragma once

#include <QString>
#include <QStringList>

namespace tolvane {

// What the program is asked to do on its command line. The toolkit's own options (-platform,
// -style, -session ...) are left to it; every other option and argument must be the program's.
struct CommandLine {
    enum class Action { Start, ShowHelp, Diagnose, Refuse };

    Action action = Action::Start;
    QString openKey;         // the system to open, in the catalogue's spelling; empty for none
    bool background = false; // start quietly, back in the notification area
    // Started again in place of the program that ran before (after an upgrade): the windows of
    // `shownKeys` open, and those in the notification area come back there.
    bool restore = false;
    QStringList shownKeys;
    bool verbose = false; // the log's details too
    QString error;        // why the command line was refused, for standard error

    // `arguments` without the program's name.
    static CommandLine parse(const QStringList& arguments);
    static QString helpText();

    // The exit status of a refused command line.
    static constexpr int RefusedStatus = 2;
    // The option of a copy that prints the diagnostics report and ends: it shows no window.
    static constexpr char DiagnoseOption[] = "--diagnose";
};

} // namespace tolvane
