#include "TestAuthority.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

const QStringList NewKey = {
    QStringLiteral("-newkey"),  QStringLiteral("ec"),
    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
    QStringLiteral("-noenc"),   QStringLiteral("-days"),
    QStringLiteral("2")};

// What `openssl ca` needs to sign with dates of its own choosing.
constexpr char CaConfig[] = "[ca]\ndefault_ca = test\n"
                            "[test]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial\n"
                            "default_md = sha256\npolicy = any\nunique_subject = no\n"
                            "copy_extensions = copy\n[any]\ncommonName = supplied\n";

void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

} // namespace

TestAuthority::TestAuthority() {
    if (!m_dir.isValid())
        ADD_FAILURE() << "no temporary folder for the test authority";
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")}
            << NewKey
            << QStringList{QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("ca.key")),
                           QStringLiteral("-out"), certificateFile(), QStringLiteral("-subj"),
                           QStringLiteral("/CN=Tolvane test authority"), QStringLiteral("-addext"),
                           QStringLiteral("basicConstraints=critical,CA:TRUE"),
                           QStringLiteral("-addext"),
                           QStringLiteral("keyUsage=critical,keyCertSign")});
}

QString TestAuthority::certificateFile() const {
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

LoopbackServer::TlsIdentity TestAuthority::nextIdentity() {
    const QString name = QStringLiteral("server-%1").arg(m_issued++);
    return {m_dir.filePath(name + QStringLiteral(".pem")),
            m_dir.filePath(name + QStringLiteral(".key"))};
}

LoopbackServer::TlsIdentity TestAuthority::issue(const QString& altNames, bool selfSigned) {
    const LoopbackServer::TlsIdentity identity = nextIdentity();
    QStringList arguments{QStringLiteral("req"), QStringLiteral("-x509")};
    if (!selfSigned)
        arguments << QStringLiteral("-CA") << certificateFile() << QStringLiteral("-CAkey")
                  << m_dir.filePath(QStringLiteral("ca.key"));
    arguments << NewKey << QStringList{QStringLiteral("-keyout"),
                                       identity.keyFile,
                                       QStringLiteral("-out"),
                                       identity.certificateFile,
                                       QStringLiteral("-subj"),
                                       QStringLiteral("/CN=Tolvane test server"),
                                       QStringLiteral("-addext"),
                                       QStringLiteral("subjectAltName=") + altNames,
                                       QStringLiteral("-addext"),
                                       QStringLiteral("basicConstraints=critical,CA:FALSE")};
    openssl(arguments);
    return identity;
}

LoopbackServer::TlsIdentity TestAuthority::issueExpired(const QString& altNames) {
    const LoopbackServer::TlsIdentity identity = nextIdentity();
    const QString request = identity.certificateFile + QStringLiteral(".csr");
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")}
            << NewKey.mid(0, 5)
            << QStringList{QStringLiteral("-keyout"), identity.keyFile, QStringLiteral("-out"),
                           request, QStringLiteral("-subj"),
                           QStringLiteral("/CN=Tolvane expired server"), QStringLiteral("-addext"),
                           QStringLiteral("subjectAltName=") + altNames});
    writeFile(m_dir.filePath(QStringLiteral("ca.cnf")), CaConfig);
    writeFile(m_dir.filePath(QStringLiteral("index.txt")), {});
    writeFile(m_dir.filePath(QStringLiteral("serial")), QByteArray::number(1000 + m_issued) + '\n');
    openssl({QStringLiteral("ca"), QStringLiteral("-batch"), QStringLiteral("-config"),
             m_dir.filePath(QStringLiteral("ca.cnf")), QStringLiteral("-cert"), certificateFile(),
             QStringLiteral("-keyfile"), m_dir.filePath(QStringLiteral("ca.key")),
             QStringLiteral("-in"), request, QStringLiteral("-out"), identity.certificateFile,
             QStringLiteral("-startdate"), QStringLiteral("20200101000000Z"),
             QStringLiteral("-enddate"), QStringLiteral("20200102000000Z"),
             QStringLiteral("-notext")});
    return identity;
}

LoopbackServer::TlsIdentity TestAuthority::issueFlawed(const QString& host, Flaw flaw) {
    const LoopbackServer::TlsIdentity identity = nextIdentity();
    const bool address = !host.isEmpty() && host.front().isDigit();
    QStringList arguments{
        QStringLiteral("req"),
        QStringLiteral("-x509"),
        QStringLiteral("-CA"),
        certificateFile(),
        QStringLiteral("-CAkey"),
        m_dir.filePath(QStringLiteral("ca.key")),
        QStringLiteral("-newkey"),
        flaw == Flaw::ShortRsaKey ? QStringLiteral("rsa:1024") : QStringLiteral("rsa:2048"),
        QStringLiteral("-noenc"),
        QStringLiteral("-days"),
        QStringLiteral("2"),
        flaw == Flaw::Sha1Signature ? QStringLiteral("-sha1") : QStringLiteral("-sha256"),
        QStringLiteral("-keyout"),
        identity.keyFile,
        QStringLiteral("-out"),
        identity.certificateFile,
        QStringLiteral("-subj"),
        QStringLiteral("/CN=") + host,
        QStringLiteral("-addext"),
        QStringLiteral("basicConstraints=critical,CA:FALSE")};
    if (flaw != Flaw::CommonNameOnly)
        arguments << QStringLiteral("-addext")
                  << QStringLiteral("subjectAltName=%1:%2")
                         .arg(address ? QStringLiteral("IP") : QStringLiteral("DNS"), host);
    openssl(arguments);
    return identity;
}

void TestAuthority::openssl(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        ADD_FAILURE() << "openssl " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.errorString().toStdString() << "\n"
                      << process.readAllStandardError().toStdString();
}

TrustOnly::TrustOnly(const QString& certificateFile)
    : m_trust({{"SSL_CERT_FILE", certificateFile.toLocal8Bit()},
               {"SSL_CERT_DIR", m_emptyDir.path().toLocal8Bit()}}) {}

} // namespace tolvane::test
