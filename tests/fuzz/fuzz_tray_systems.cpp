// The list of systems that were in the notification area when the program last ended.
#include "FuzzFiles.h"

#include "client/TraySystems.h"
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tolvane::fuzz::writeFile(QString::fromLatin1(tolvane::TraySystems::FileName),
                             tolvane::fuzz::bytes(data, size));
    const QStringList keys = tolvane::TraySystems::read(tolvane::fuzz::folder());
    // Only keys of the catalogue, each once.
    if (keys.size() != QSet<QString>(keys.cbegin(), keys.cend()).size())
        __builtin_trap();
    return 0;
}
