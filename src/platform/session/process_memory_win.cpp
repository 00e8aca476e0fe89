#include "platform/session/ProcessMemory.h"

namespace tolvane {

// The renderer's memory is not read on Windows yet: the report says that it is not known.
qint64 processMemory(qint64) {
    return -1;
}

} // namespace tolvane
