#include "platform/AnsiCodec.h"

namespace tolvane {

// Linux has no ANSI code page; the program's files and servers speak that of its home
// installations.
QByteArray AnsiCodec::codePageName() {
    return QByteArrayLiteral("GBK");
}

} // namespace tolvane
