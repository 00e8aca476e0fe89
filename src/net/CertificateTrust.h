#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// What a server's certificate says of itself, for the user to judge.
struct CertificateFacts {
    QByteArray sha256; // of its DER form
    QString subject;
    QString issuer;
    QDateTime notBefore; // UTC
    QDateTime notAfter;  // UTC
    // The names it is issued for: the DNS names and IP addresses it lists. A common name alone
    // names nothing, as browsers have it.
    QStringList names;

    // "AB:01:…", as certificate viewers show it.
    QString fingerprintText() const;
};

// Why a certificate is refused; several can hold at once.
enum class CertificateProblem : unsigned {
    NotTrusted = 1, // nothing in the system's trust store vouches for it
    Expired = 2,    // it, or a certificate of its chain, is not valid at this time
    WrongName = 4,  // it is issued for other names than the host that presented it
    Changed = 8,    // the user trusted another certificate at this host and port
    Weak = 16,      // a key too short or a signature too weak in its chain (RSA below 2048
                    // bits, SHA-1): browsers refuse it whoever issued it
};
Q_DECLARE_FLAGS(CertificateProblems, CertificateProblem)
Q_DECLARE_OPERATORS_FOR_FLAGS(CertificateProblems)

struct CertificateVerdict {
    bool accepted = false;
    CertificateProblems problems;
    CertificateFacts certificate; // the server's own certificate
};

// The program's one trust decision, for its own fetches and for the browser alike. `chain` is
// what a server at `host` presented (DER, its own certificate first). It is accepted when its
// SHA-256 fingerprint is one of `trustedHere` (the certificates the user trusted at this host
// and port), or when the system's trust store vouches for the chain, every certificate in it
// is valid now and strong enough, and it names `host` among its alternative names. Nothing else is
// accepted: an empty or unreadable chain is refused as not trusted.
CertificateVerdict judgeCertificate(const QList<QByteArray>& chain, const QString& host,
                                    const QList<QByteArray>& trustedHere);

// The facts of one certificate (DER); empty facts when it cannot be read.
CertificateFacts certificateFacts(const QByteArray& der);

} // namespace tolvane
