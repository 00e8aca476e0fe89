#pragma once

#include <QString>

namespace tolvane {

// Where a system's address file is read and written. The file beside the program is an
// administrator's preset for every user (or a portable copy's own file); a user who cannot
// write the program folder keeps an own copy in the user's configuration folder.
namespace AddressFile {

struct Folders {
    QString program; // the running program's folder
    QString user;    // the user's configuration folder for this program
};

// The file a window reads: the user's own copy when it exists, else the one beside the program.
QString readPath(const Folders& folders, const QString& fileName);

struct Saved {
    bool ok = false;
    QString path;  // the file written (when ok)
    QString error; // names the files and the reasons (when not ok)
};

// Writes `text` as the file's one line where the next read will find it: the user's own copy
// when it exists (a file beside the program would stay hidden behind it), else beside the
// program, and the user's own copy when the program folder cannot be written. When neither can
// be written, nothing changes.
Saved save(const Folders& folders, const QString& fileName, const QString& text);

} // namespace AddressFile
} // namespace tolvane
