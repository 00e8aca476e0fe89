#include "platform/win/ServerCertificates.h"

#include <windows.h>

#include <cstddef>

#include <wincrypt.h>
#include <wininet.h> // the SECURITY_FLAG_IGNORE_* checks of the servers' policy

namespace tolvane::win {
namespace {

const BYTE* bytesOf(const std::string& der) {
    return reinterpret_cast<const BYTE*>(der.data());
}

// A store in memory with `certificates` (DER); null when it cannot be made.
HCERTSTORE storeOf(const std::vector<std::string>& certificates) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    for (std::size_t i = 0; store && i < certificates.size(); ++i)
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, bytesOf(certificates[i]),
                                         static_cast<DWORD>(certificates[i].size()),
                                         CERT_STORE_ADD_ALWAYS, nullptr);
    return store;
}

} // namespace

ChainCheck checkServerChain(const std::vector<std::string>& chain,
                            const std::vector<std::string>& trustedRoots) {
    ChainCheck check;
    if (chain.empty())
        return check;
    PCCERT_CONTEXT own = CertCreateCertificateContext(X509_ASN_ENCODING, bytesOf(chain.front()),
                                                      static_cast<DWORD>(chain.front().size()));
    if (!own)
        return check;
    // The certificates the server sent along, for Windows to build the chain with.
    HCERTSTORE sent = storeOf({chain.begin() + 1, chain.end()});
    HCERTSTORE roots = trustedRoots.empty() ? nullptr : storeOf(trustedRoots);

    char serverAuthentication[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuthentication};
    CERT_CHAIN_PARA parameters{};
    parameters.cbSize = sizeof(parameters);
    parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    parameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    // An engine of its own reads the stores as they are now: an authority installed while the
    // program runs counts at once.
    CERT_CHAIN_ENGINE_CONFIG configuration{};
    // The size of the structure as Windows 7 knows it, the first to have exclusive roots: later
    // fields are not needed, and not every implementation takes them.
    configuration.cbSize = static_cast<DWORD>(
        offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveTrustedPeople) + sizeof(HCERTSTORE));
    configuration.hExclusiveRoot = roots;
    HCERTCHAINENGINE engine = nullptr;
    PCCERT_CHAIN_CONTEXT built = nullptr;
    if (CertCreateCertificateChainEngine(&configuration, &engine) &&
        CertGetCertificateChain(engine, own, nullptr, sent, &parameters, 0, nullptr, &built) &&
        built) {
        const DWORD errors = built->TrustStatus.dwErrorStatus;
        check.timeValid = (errors & CERT_TRUST_IS_NOT_TIME_VALID) == 0;
        // The servers' policy, with times and names left to the caller.
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA server{};
        server.cbSize = sizeof(server);
        server.dwAuthType = AUTHTYPE_SERVER;
        server.fdwChecks =
            SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof(policy);
        policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_NOT_TIME_VALID_FLAGS;
        policy.pvExtraPolicyPara = &server;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof(status);
        // A chain that does not reach a root is no chain, whatever the policy says.
        const DWORD timeOnly = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED;
        check.vouched =
            (errors & ~timeOnly) == 0 &&
            CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, built, &policy, &status) &&
            status.dwError == 0;
        CertFreeCertificateChain(built);
    }
    if (engine)
        CertFreeCertificateChainEngine(engine);
    for (HCERTSTORE store : std::vector<HCERTSTORE>{sent, roots})
        if (store)
            CertCloseStore(store, 0);
    CertFreeCertificateContext(own);
    return check;
}

} // namespace tolvane::win
