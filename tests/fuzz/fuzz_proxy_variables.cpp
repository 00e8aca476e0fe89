// The proxy variables of the environment (http_proxy, https_proxy, all_proxy, no_proxy), one a
// line in the input, and the proxy they choose for a few addresses.
#include "FuzzFiles.h"

#include "net/ProxyRules.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> lines = tolvane::fuzz::bytes(data, size).split('\n');
    const char* const names[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                 "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};
    const tolvane::ProxyRules rules = tolvane::ProxyRules::parse([&](const char* name) {
        for (qsizetype i = 0; i < qsizetype(std::size(names)) && i < lines.size(); ++i)
            if (std::strcmp(names[i], name) == 0)
                return QString::fromUtf8(lines[i]);
        return QString();
    });
    for (const char* address : {"http://10.0.0.5:2000/W4/", "https://erp.example/", "http://[::1]/",
                                "http://www.kelvra.example/union/lip.asp?z=a"})
        rules.proxyFor(QUrl(QString::fromLatin1(address)));
    rules.engineSwitches();
    return 0;
}
