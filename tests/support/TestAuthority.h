#pragma once

#include "LoopbackServer.h"
#include "ScopedEnvironment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tolvane::test {

// A certificate authority of a test's own, made with the openssl program in a temporary
// folder, and the server certificates it issues. Nothing trusts it until a TrustOnly says so.
class TestAuthority final {
public:
    TestAuthority(); // fails the test when openssl cannot make it
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    QString certificateFile() const;

    // A server certificate for `altNames` ("IP:127.0.0.1,DNS:localhost"), signed by this
    // authority, or by itself when `selfSigned`.
    LoopbackServer::TlsIdentity issue(const QString& altNames, bool selfSigned = false);
    // The same, signed by this authority, valid for one day in 2020 only.
    LoopbackServer::TlsIdentity issueExpired(const QString& altNames);

    // Server certificates that browsers refuse whoever signed them, signed by this authority:
    // for `host` (given as alternative name unless the flaw is that it has none).
    enum class Flaw {
        None,           // an RSA key of 2048 bits, SHA-256: nothing wrong
        ShortRsaKey,    // an RSA key of 1024 bits
        Sha1Signature,  // signed with SHA-1
        CommonNameOnly, // `host` only as the subject's common name, no alternative names
    };
    LoopbackServer::TlsIdentity issueFlawed(const QString& host, Flaw flaw);

private:
    void openssl(const QStringList& arguments);
    LoopbackServer::TlsIdentity nextIdentity();

    QTemporaryDir m_dir;
    int m_issued = 0;
};

// While it lives, OpenSSL's default trust store (SSL_CERT_FILE, SSL_CERT_DIR) holds the one
// certificate `certificateFile` and nothing of the system's.
class TrustOnly final {
public:
    explicit TrustOnly(const QString& certificateFile);
    TrustOnly(const TrustOnly&) = delete;
    TrustOnly& operator=(const TrustOnly&) = delete;

private:
    QTemporaryDir m_emptyDir;
    ScopedEnvironment m_trust;
};

} // namespace tolvane::test
