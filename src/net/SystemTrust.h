#pragma once

#include <QByteArray>
#include <QList>

// What the operating system's trust store says of a certificate chain: OpenSSL's default store
// on Linux (SSL_CERT_FILE and SSL_CERT_DIR change it), the Windows certificate store there.
namespace tolvane::SystemTrust {

struct ChainCheck {
    bool vouched = false;  // the chain leads to a certificate the system trusts
    bool timeValid = true; // every certificate of it is valid at this time
    bool strong = true;    // no key too short, no signature too weak (what browsers refuse)
};

// `chain`: DER, the server's own certificate first. Names are not checked here.
ChainCheck checkChain(const QList<QByteArray>& chain);

} // namespace tolvane::SystemTrust
