#pragma once

#include <QString>

namespace tolvane {

// The outcome of a file operation; `error` names the file and the reason when it failed.
struct FileResult {
    bool ok = true;
    QString text;
    QString error;
};

// The files the program keeps: the one-line address files in the ANSI code page, and whole
// files of its own that are replaced in one step.
class TextFile final {
public:
    // True for a regular file only: a folder of that name counts as absent.
    static bool isRegularFile(const QString& path);
    // The first line: up to the first carriage return or the end of the file. A line feed that
    // does not follow that carriage return is part of the line. An empty file gives "". Only
    // the first FirstLineLimit bytes are read: a line that does not end within them gives "".
    static FileResult readFirstLine(const QString& path);
    static constexpr qint64 FirstLineLimit = 64 * 1024;
    // Replaces the file, atomically, with `text` followed by CR LF. A text the code page
    // cannot hold is refused and nothing is written.
    static FileResult writeLine(const QString& path, const QString& text);
    // Replaces the file, atomically, with `content`, making its folder first when needed.
    static FileResult replace(const QString& path, const QByteArray& content);
    // Removes the file; done when there is none.
    static FileResult remove(const QString& path);
};

} // namespace tolvane
