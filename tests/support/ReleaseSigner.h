#pragma once

#include <QByteArray>

#include <memory>

namespace tolvane::test {

// An Ed25519 key pair made for one test, and release notes signed with it.
class ReleaseSigner final {
public:
    ReleaseSigner();
    ~ReleaseSigner();
    ReleaseSigner(const ReleaseSigner&) = delete;
    ReleaseSigner& operator=(const ReleaseSigner&) = delete;

    QByteArray publicKeyPem() const;
    QByteArray sign(const QByteArray& message) const;
    // {"payload": base64(payload), "signature": base64(signature of payload)}
    QByteArray envelope(const QByteArray& payload) const;

    // A release note's payload for `version`, as the maker publishes it.
    static QByteArray payload(const QByteArray& version,
                              const QByteArray& changes = "修复了若干问题");

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

} // namespace tolvane::test
