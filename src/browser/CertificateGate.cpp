#include "browser/CertificateGate.h"

#include "net/CertificateTrust.h"

#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

namespace tolvane {

CertificateGate::CertificateGate(QWebEnginePage* page, Trusted trusted)
    : QObject(page), m_trusted(std::move(trusted)) {
    connect(page, &QWebEnginePage::certificateError, this, &CertificateGate::decide);
}

void CertificateGate::decide(QWebEngineCertificateError error) const {
    // What the trust decision covers: who issued the certificate, for which name, and when.
    const bool judged = error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid ||
                        error.type() == QWebEngineCertificateError::CertificateCommonNameInvalid ||
                        error.type() == QWebEngineCertificateError::CertificateDateInvalid;
    if (!judged || !error.isOverridable()) {
        error.rejectCertificate();
        return;
    }
    QList<QByteArray> chain;
    for (const QSslCertificate& certificate : error.certificateChain())
        chain.append(certificate.toDer());
    const auto [host, port] = certificatePlace(error.url());
    const CertificateVerdict verdict =
        judgeCertificate(chain, host, fingerprintsAt(m_trusted(), host, port));
    if (verdict.accepted)
        error.acceptCertificate();
    else
        error.rejectCertificate();
}

} // namespace tolvane
