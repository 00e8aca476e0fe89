#pragma once

#include <QString>

namespace tolvane {

// Shows the folder that holds `path` in the desktop's file manager, with the file picked out
// where the file manager offers that.
bool revealInFileManager(const QString& path);

} // namespace tolvane
