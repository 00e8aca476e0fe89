// An address file (ip-W4.txt and the like) as a window reads it at its start.
#include "FuzzFiles.h"

#include "client/SystemAddress.h"
#include "platform/text/TextFile.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path =
        tolvane::fuzz::writeFile(QStringLiteral("ip-W4.txt"), tolvane::fuzz::bytes(data, size));
    const tolvane::FileResult line = tolvane::TextFile::readFirstLine(path);
    if (line.ok && tolvane::SystemAddress::isServerAddress(line.text))
        QUrl(tolvane::SystemAddress::composeHome(line.text, QStringLiteral(":2000/W4/"))).host();
    return 0;
}
