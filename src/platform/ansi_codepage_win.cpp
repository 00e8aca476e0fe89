#include "platform/AnsiCodec.h"

#include <windows.h>

namespace tolvane {

QByteArray AnsiCodec::codePageName() {
    return QByteArrayLiteral("CP") + QByteArray::number(GetACP());
}

} // namespace tolvane
