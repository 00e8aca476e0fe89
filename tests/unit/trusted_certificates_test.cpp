#include "net/CertificateTrust.h"
#include "net/TrustedCertificates.h"

#include "TestAuthority.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::TestAuthority;
using Flaw = TestAuthority::Flaw;

namespace {

QByteArray fingerprint(char fill) {
    return QByteArray(32, fill);
}

} // namespace

// What the user trusted stays, per system and per place, across instances (a restart); a new
// certificate at the same place takes the old one's place, and forgetting is per system.
TEST(TrustedCertificates, KeptPerSystemAndPlace) {
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("Kelvra/Tolvane")); // not made yet
    const TrustedCertificate first{QStringLiteral("10.0.0.5"), 443, fingerprint('a')};
    const TrustedCertificate changed{QStringLiteral("10.0.0.5"), 443, fingerprint('b')};
    const TrustedCertificate otherPort{QStringLiteral("10.0.0.5"), 8443, fingerprint('a')};
    const TrustedCertificate lb{QStringLiteral("erp.example"), 443, fingerprint('c')};
    {
        TrustedCertificates store(folder);
        EXPECT_TRUE(store.forSystem(QStringLiteral("ip-W4.txt")).isEmpty());
        EXPECT_EQ(store.trust(QStringLiteral("ip-W4.txt"), first), QString());
        EXPECT_EQ(store.trust(QStringLiteral("ip-W4.txt"), otherPort), QString());
        EXPECT_EQ(store.trust(QStringLiteral("ip-W4.txt"), changed), QString());
        EXPECT_EQ(store.trust(QStringLiteral("ip-lb.txt"), lb), QString());
    }
    TrustedCertificates store(folder);
    const QList<TrustedCertificate> w4 = store.forSystem(QStringLiteral("ip-W4.txt"));
    EXPECT_EQ(w4, (QList<TrustedCertificate>{otherPort, changed}));
    EXPECT_EQ(fingerprintsAt(w4, QStringLiteral("10.0.0.5"), 443),
              QList<QByteArray>{fingerprint('b')});
    EXPECT_TRUE(fingerprintsAt(w4, QStringLiteral("10.0.0.6"), 443).isEmpty());
    EXPECT_EQ(certificatePlace(QUrl(QStringLiteral("https://ERP.Example/W4/"))),
              qMakePair(QStringLiteral("erp.example"), quint16(443)));

    EXPECT_EQ(store.forget(QStringLiteral("ip-W4.txt")), QString());
    EXPECT_TRUE(store.forSystem(QStringLiteral("ip-W4.txt")).isEmpty());
    EXPECT_EQ(store.forSystem(QStringLiteral("ip-lb.txt")), QList<TrustedCertificate>{lb});

    // A damaged file holds nothing, and is never overwritten: forgetting leaves it, the next
    // certificate trusted renames it aside (once) and starts a new file.
    for (const QByteArray& damaged : {QByteArray("{\"systems\": [not json"), QByteArray("[]"),
                                      QByteArray("{\"systems\": 1}")}) {
        SCOPED_TRACE(damaged.toStdString());
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        EXPECT_TRUE(store.forSystem(QStringLiteral("ip-lb.txt")).isEmpty());
        EXPECT_EQ(store.forget(QStringLiteral("ip-lb.txt")), QString());
        QString aside = QStringLiteral("not emptied");
        EXPECT_EQ(store.trust(QStringLiteral("ip-lb.txt"), lb, &aside), QString());
        EXPECT_TRUE(aside.startsWith(store.filePath() + QStringLiteral(".damaged-")))
            << aside.toStdString();
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
        EXPECT_EQ(store.forSystem(QStringLiteral("ip-lb.txt")), QList<TrustedCertificate>{lb});
        EXPECT_EQ(store.trust(QStringLiteral("ip-W4.txt"), first, &aside), QString());
        EXPECT_EQ(aside, QString());
        EXPECT_EQ(store.forSystem(QStringLiteral("ip-lb.txt")), QList<TrustedCertificate>{lb});
    }
    // Each damaged file got a name of its own.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files).size(), 3);
}

TEST(TrustedCertificates, AFileThatCannotBeWrittenIsNamed) {
    QTemporaryDir home;
    // A file where the folder would have to be.
    QFile blocker(home.filePath(QStringLiteral("Kelvra")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TrustedCertificates store(home.filePath(QStringLiteral("Kelvra/Tolvane")));
    const QString error = store.trust(QStringLiteral("ip-W4.txt"),
                                      {QStringLiteral("10.0.0.5"), 443, fingerprint('a')});
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(store.filePath()))) << error.toStdString();
}

// A chain that cannot be read is never accepted, whatever the user trusted.
TEST(CertificateTrust, NothingReadableIsNotTrusted) {
    for (const QList<QByteArray>& chain : {QList<QByteArray>{}, QList<QByteArray>{"not DER"}}) {
        const CertificateVerdict verdict =
            judgeCertificate(chain, QStringLiteral("10.0.0.5"), {fingerprint('a')});
        EXPECT_FALSE(verdict.accepted);
        EXPECT_EQ(verdict.problems, CertificateProblems(CertificateProblem::NotTrusted));
    }
}

// The system's trust store vouches only for what browsers accept: keys and signatures strong
// enough, and the host among the certificate's alternative names (never its common name).
TEST(CertificateTrust, SystemStoreAsksWhatBrowsersAsk) {
    TestAuthority authority;
    const tolvane::test::TrustOnly trust(authority.certificateFile());
    struct Case {
        const char* name;
        const char* host;
        Flaw flaw;
        CertificateProblems problems;
    };
    const Case cases[] = {
        {"rsa_2048_sha256", "localhost", Flaw::None, {}},
        {"address_rsa_2048", "127.0.0.1", Flaw::None, {}},
        {"rsa_1024", "localhost", Flaw::ShortRsaKey, CertificateProblem::Weak},
        {"sha1_signature", "localhost", Flaw::Sha1Signature, CertificateProblem::Weak},
        {"common_name_only", "localhost", Flaw::CommonNameOnly, CertificateProblem::WrongName},
        {"address_as_common_name", "127.0.0.1", Flaw::CommonNameOnly,
         CertificateProblem::WrongName},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QString host = QString::fromLatin1(row.host);
        const QList<QSslCertificate> leaf =
            QSslCertificate::fromPath(authority.issueFlawed(host, row.flaw).certificateFile);
        ASSERT_EQ(leaf.size(), 1);
        const QList<QByteArray> chain{leaf.first().toDer()};
        const CertificateVerdict verdict = judgeCertificate(chain, host, {});
        EXPECT_EQ(verdict.problems, row.problems);
        EXPECT_EQ(verdict.accepted, !row.problems);
        // A name is shown only where the certificate lists it.
        EXPECT_EQ(verdict.certificate.names.join(QLatin1Char(',')).toStdString(),
                  row.flaw == Flaw::CommonNameOnly ? "" : row.host);
        // The user's word for exactly this certificate holds all the same.
        EXPECT_TRUE(judgeCertificate(chain, host, {verdict.certificate.sha256}).accepted);
    }
}
