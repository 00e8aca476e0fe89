#include "net/CertificateTrust.h"

#include "net/SystemTrust.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QtEndian>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace tolvane {
namespace {

struct Free {
    void operator()(X509* x) const { X509_free(x); }
    void operator()(BIO* b) const { BIO_free(b); }
    void operator()(GENERAL_NAMES* n) const { GENERAL_NAMES_free(n); }
};
template <class T> using Owned = std::unique_ptr<T, Free>;

Owned<X509> fromDer(const QByteArray& der) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return Owned<X509>(d2i_X509(nullptr, &bytes, der.size()));
}

// "CN=…,O=…" with the text as UTF-8, as RFC 2253 writes a name.
QString nameText(const X509_NAME* name) {
    const Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char* text = nullptr;
    const long size = BIO_get_mem_data(out.get(), &text);
    return QString::fromUtf8(text, size);
}

QDateTime timeOf(const ASN1_TIME* time) {
    tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

QStringList namesOf(X509* certificate) {
    QStringList names;
    const Owned<GENERAL_NAMES> alternatives(static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives.get(), i);
        if (name->type == GEN_DNS) {
            names << QString::fromUtf8(
                reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName)),
                ASN1_STRING_length(name->d.dNSName));
        } else if (name->type == GEN_IPADD) {
            const int size = ASN1_STRING_length(name->d.iPAddress);
            const unsigned char* bytes = ASN1_STRING_get0_data(name->d.iPAddress);
            if (size == 4)
                names << QHostAddress(qFromBigEndian<quint32>(bytes)).toString();
            else if (size == 16)
                names << QHostAddress(bytes).toString();
        }
    }
    return names;
}

// Whether the certificate is issued for `host`: an IP address among its addresses, a name
// among its names (a wildcard standing for one whole label). The subject's common name is never
// taken for a name.
bool issuedFor(X509* certificate, const QString& host) {
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    const QByteArray text = bare.toUtf8();
    if (QHostAddress(bare).isNull())
        return X509_check_host(certificate, text.constData(), static_cast<size_t>(text.size()),
                               X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS |
                                   X509_CHECK_FLAG_NEVER_CHECK_SUBJECT,
                               nullptr) == 1;
    return X509_check_ip_asc(certificate, text.constData(), 0) == 1;
}

} // namespace

QString CertificateFacts::fingerprintText() const {
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

CertificateFacts certificateFacts(const QByteArray& der) {
    const Owned<X509> certificate = fromDer(der);
    if (!certificate)
        return {};
    return {QCryptographicHash::hash(der, QCryptographicHash::Sha256),
            nameText(X509_get_subject_name(certificate.get())),
            nameText(X509_get_issuer_name(certificate.get())),
            timeOf(X509_get0_notBefore(certificate.get())),
            timeOf(X509_get0_notAfter(certificate.get())),
            namesOf(certificate.get())};
}

CertificateVerdict judgeCertificate(const QList<QByteArray>& chain, const QString& host,
                                    const QList<QByteArray>& trustedHere) {
    CertificateVerdict verdict;
    const Owned<X509> own = chain.isEmpty() ? nullptr : fromDer(chain.first());
    if (!own) {
        verdict.problems = CertificateProblem::NotTrusted;
        return verdict;
    }
    verdict.certificate = certificateFacts(chain.first());
    // The user's word holds for exactly this certificate at exactly this place.
    if (trustedHere.contains(verdict.certificate.sha256)) {
        verdict.accepted = true;
        return verdict;
    }
    const SystemTrust::ChainCheck system = SystemTrust::checkChain(chain);
    if (!system.vouched)
        verdict.problems |= CertificateProblem::NotTrusted;
    if (!system.timeValid)
        verdict.problems |= CertificateProblem::Expired;
    if (!system.strong)
        verdict.problems |= CertificateProblem::Weak;
    if (!issuedFor(own.get(), host))
        verdict.problems |= CertificateProblem::WrongName;
    verdict.accepted = !verdict.problems;
    if (!verdict.accepted && !trustedHere.isEmpty())
        verdict.problems |= CertificateProblem::Changed;
    return verdict;
}

} // namespace tolvane
