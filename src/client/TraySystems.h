#pragma once

#include "platform/text/TextFile.h"

#include <QString>
#include <QStringList>

namespace tolvane::TraySystems {

// The systems that had a window in the notification area when the program last ended, one key
// a line in a file of the user's configuration folder, so that a start in the background can
// bring them back there.

// The keys remembered in `folder`: keys of the catalogue only, each once, in the order written.
// Nothing when there is no file.
QStringList read(const QString& folder);
// Remembers `keys` in `folder` instead of what was there; no keys remove the file.
FileResult write(const QString& folder, const QStringList& keys);

inline constexpr char FileName[] = "notification-area.txt";

} // namespace tolvane::TraySystems
