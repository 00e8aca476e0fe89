#pragma once

#include "net/TrustedCertificates.h"

#include <QList>
#include <QObject>

#include <functional>

class QWebEngineCertificateError;
class QWebEnginePage;

namespace tolvane {

// Decides the browser engine's certificate errors for one page by the program's own trust
// decision (judgeCertificate), so that the browser accepts what the program's fetch accepts
// and nothing else: the engine keeps a trust store of its own, which need not hold a
// company's authority that the system trusts. Errors of other kinds (a revoked or weak
// certificate, say) stay refused.
class CertificateGate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(CertificateGate)

public:
    // `trusted`: the certificates the user trusted for the page's system, asked for each error.
    using Trusted = std::function<QList<TrustedCertificate>()>;
    CertificateGate(QWebEnginePage* page, Trusted trusted);

private:
    void decide(QWebEngineCertificateError error) const;

    Trusted m_trusted;
};

} // namespace tolvane
