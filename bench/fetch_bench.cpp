#include "Bench.h"

#include "LoopbackServer.h"
#include "net/Gethttpstring.h"

#include <cstdio>

namespace tolvane::bench {
namespace {

// Whole fetches of a small page from the loopback test server: connect, request, answer,
// decoding, and the server's own share.
int runFetch() {
    constexpr int Count = 200;
    test::LoopbackServer server;
    QByteArray page = "<html><body>\n";
    for (int i = 0; i < 40; ++i)
        page += "<p>网页 line " + QByteArray::number(i) + "</p>\n";
    page += "</body></html>\n";
    test::LoopbackServer::Route route;
    route.body = page;
    route.contentType = "text/html; charset=utf-8";
    server.setRoute(QStringLiteral("/W4/"), route);
    const QString url = server.origin() + QStringLiteral("/W4/");
    const QString expected = QString::fromUtf8(page);

    int wrong = 0;
    const auto fetch = [&] {
        if (Gethttpstring(url) != expected)
            ++wrong;
    };
    for (int i = 0; i < 10; ++i)
        fetch();
    const Timings timings = measure(Count, fetch);
    if (wrong != 0) {
        std::fprintf(stderr, "fetch: %d of the fetches came back wrong\n", wrong);
        return 1;
    }
    report("fetch (200 loopback GETs)", timings, "median < 2 ms", timings.medianMs < 2.0);
    return 0;
}

const Registration fetchBench("fetch", &runFetch);

} // namespace
} // namespace tolvane::bench
