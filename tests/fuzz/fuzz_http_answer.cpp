// An HTTP answer as the page fetch reads it, arriving in pieces of sizes the input chooses:
// status line, headers, chunks, trailers, the body's charset and a redirect's Location.
#include "FuzzFiles.h"

#include "net/AnswerReader.h"
#include "platform/text/AnsiCodec.h"

#include <QUrl>

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte sets the size of the pieces (1 to 256 bytes), as a network would cut them.
    const std::size_t piece = std::size_t(data[0]) + 1;
    ++data;
    --size;
    tolvane::AnswerReader reader;
    auto state = tolvane::AnswerReader::State::More;
    while (size != 0 && state == tolvane::AnswerReader::State::More) {
        const auto room = reader.prepare();
        const std::size_t n = std::min({piece, size, room.size()});
        if (n == 0)
            break;
        std::memcpy(room.data(), data, n);
        data += n;
        size -= n;
        state = reader.commit(n);
    }
    if (state == tolvane::AnswerReader::State::More)
        state = reader.end();
    if (state != tolvane::AnswerReader::State::Done)
        return 0;
    if (reader.status() == 200) {
        const std::string body = reader.takeBody();
        tolvane::AnsiCodec::decode(QByteArray(body.data(), static_cast<qsizetype>(body.size())),
                                   reader.charset());
    } else {
        const std::string location = reader.location();
        QUrl(QStringLiteral("http://10.0.0.5:2000/W4/"))
            .resolved(
                QUrl(QString::fromUtf8(location.data(), static_cast<qsizetype>(location.size()))))
            .host(QUrl::FullyEncoded);
    }
    return 0;
}
