#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tolvane {

// Which file a path names: the volume and the file's number on it. A file replaced by another
// under the same name (a package manager renames the new one over the old) has another identity;
// a file written or touched in place keeps its own.
struct FileIdentity {
    quint64 volume = 0;
    quint64 file = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path`; none when there is no such file.
std::optional<FileIdentity> fileIdentity(const QString& path);

} // namespace tolvane
