#include "ReleaseSigner.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace tolvane::test {

struct ReleaseSigner::Key {
    EVP_PKEY* pair = nullptr;
    ~Key() { EVP_PKEY_free(pair); }
};

ReleaseSigner::ReleaseSigner() : m_key(std::make_unique<Key>()) {
    m_key->pair = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!m_key->pair)
        throw std::runtime_error("no Ed25519 key pair");
}

ReleaseSigner::~ReleaseSigner() = default;

QByteArray ReleaseSigner::publicKeyPem() const {
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(out, m_key->pair);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    QByteArray pem(data, static_cast<qsizetype>(size));
    BIO_free(out);
    return pem;
}

QByteArray ReleaseSigner::sign(const QByteArray& message) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t size = 64;
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key->pair);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.constData()),
                   static_cast<size_t>(message.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray ReleaseSigner::envelope(const QByteArray& payload) const {
    return "{\"payload\": \"" + payload.toBase64() + "\", \"signature\": \"" +
           sign(payload).toBase64() + "\"}\n";
}

QByteArray ReleaseSigner::payload(const QByteArray& version, const QByteArray& changes) {
    return "{\"product\": \"tolvane\", \"version\": \"" + version +
           "\", \"date\": \"2026-12-20\", \"changes\": \"" + changes +
           "\", \"linux\": {\"repository\": \"http://127.0.0.1:18083/apt/\"}, "
           "\"windows\": {\"installer\": \"https://www.kelvra.example/tolvane-setup.exe\", "
           "\"sha256\": \"" +
           QByteArray(64, 'a') + "\"}}";
}

} // namespace tolvane::test
