#include "net/CertificateTrust.h"
#include "net/TrustedCertificates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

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

    // A damaged file holds nothing, and the next certificate trusted replaces it.
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"systems\": [not json");
    file.close();
    EXPECT_TRUE(store.forSystem(QStringLiteral("ip-lb.txt")).isEmpty());
    EXPECT_EQ(store.trust(QStringLiteral("ip-lb.txt"), lb), QString());
    EXPECT_EQ(store.forSystem(QStringLiteral("ip-lb.txt")), QList<TrustedCertificate>{lb});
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
