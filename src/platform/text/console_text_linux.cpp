#include "platform/text/ConsoleText.h"

#include <cstdio>

namespace tolvane {

void writeToConsole(const QString& text, ConsoleStream stream) {
    std::FILE* file = stream == ConsoleStream::Output ? stdout : stderr;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
    std::fflush(file);
}

} // namespace tolvane
