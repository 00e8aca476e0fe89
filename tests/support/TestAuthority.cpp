#include "TestAuthority.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace tolvane::test {
namespace {

const QStringList NewKey = {
    QStringLiteral("-newkey"),  QStringLiteral("ec"),
    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
    QStringLiteral("-noenc"),   QStringLiteral("-days"),
    QStringLiteral("2")};

std::optional<QByteArray> environment(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void restore(const char* name, const std::optional<QByteArray>& value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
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

LoopbackServer::TlsIdentity TestAuthority::issue(const QString& altNames, bool selfSigned) {
    const QString name = QStringLiteral("server-%1").arg(m_issued++);
    LoopbackServer::TlsIdentity identity{m_dir.filePath(name + QStringLiteral(".pem")),
                                         m_dir.filePath(name + QStringLiteral(".key"))};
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

void TestAuthority::openssl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        ADD_FAILURE() << "openssl " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.errorString().toStdString() << "\n"
                      << process.readAllStandardError().toStdString();
}

TrustOnly::TrustOnly(const QString& certificateFile)
    : m_file(environment("SSL_CERT_FILE")), m_directory(environment("SSL_CERT_DIR")) {
    qputenv("SSL_CERT_FILE", certificateFile.toLocal8Bit());
    qputenv("SSL_CERT_DIR", m_emptyDir.path().toLocal8Bit());
}

TrustOnly::~TrustOnly() {
    restore("SSL_CERT_FILE", m_file);
    restore("SSL_CERT_DIR", m_directory);
}

} // namespace tolvane::test
