#include "net/SystemTrust.h"

#include "platform/win/ServerCertificates.h"

namespace tolvane::SystemTrust {

// Windows decides with its own certificate store, as the browser engine there does.
ChainCheck checkChain(const QList<QByteArray>& chain) {
    std::vector<std::string> certificates;
    for (const QByteArray& der : chain)
        certificates.emplace_back(der.constData(), static_cast<std::size_t>(der.size()));
    const win::ChainCheck windows = win::checkServerChain(certificates);
    return {windows.vouched, windows.timeValid};
}

} // namespace tolvane::SystemTrust
