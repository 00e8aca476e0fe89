#pragma once

#include <QtGlobal>

namespace tolvane {

// The memory a process of the user's holds in RAM (its resident set), in bytes; -1 when it is
// not known (no such process, or the system does not say).
qint64 processMemory(qint64 pid);

} // namespace tolvane
