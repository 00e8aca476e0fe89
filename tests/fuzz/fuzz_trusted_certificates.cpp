// The trusted-certificates file of the user's configuration folder: read for a system, and a
// trust written over it (which keeps a file that does not parse aside).
#include "FuzzFiles.h"

#include "net/TrustedCertificates.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString folder = tolvane::fuzz::folder();
    tolvane::fuzz::writeFile(QStringLiteral("trusted-certificates.json"),
                             tolvane::fuzz::bytes(data, size));
    tolvane::TrustedCertificates store(folder);
    const QList<tolvane::TrustedCertificate> trusted = store.forSystem(QStringLiteral("ip-W4.txt"));
    tolvane::fingerprintsAt(trusted, QStringLiteral("10.0.0.5"), 443);
    QString aside;
    store.trust(QStringLiteral("ip-lb.txt"),
                {QStringLiteral("10.0.0.5"), 443, QByteArray(32, '\x5a')}, &aside);
    if (!aside.isEmpty())
        QFile::remove(aside);
    return 0;
}
