// The lookup service's answer: decoded as the fetch decodes a page without a declared charset,
// then accepted only as a bare host name or address.
#include "FuzzFiles.h"

#include "client/SystemAddress.h"
#include "platform/text/AnsiCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = tolvane::AnsiCodec::decode(tolvane::fuzz::bytes(data, size), {});
    if (const auto address = tolvane::SystemAddress::acceptLookupAnswer(text))
        tolvane::SystemAddress::composeHome(*address, QStringLiteral(":2000/W4/"));
    return 0;
}
