#pragma once

#include <string>
#include <vector>

// Plain Windows calls, no Qt: what the Windows certificate store says of a server's
// certificates.
namespace tolvane::win {

struct ChainCheck {
    bool vouched = false;  // the chain leads to a root that Windows trusts for servers
    bool timeValid = true; // every certificate of it is valid at this time
};

// `chain`: DER certificates, the server's own first, the others as the server sent them.
// Windows builds the chain with its own stores (the user's and the machine's, a company's
// authority installed there included), fetching what it may fetch; names are not checked.
// `trustedRoots` (DER), when there are any, take the place of the system's trusted roots, so
// that a test can name an authority without installing it.
ChainCheck checkServerChain(const std::vector<std::string>& chain,
                            const std::vector<std::string>& trustedRoots = {});

} // namespace tolvane::win
