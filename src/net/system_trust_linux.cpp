#include "net/SystemTrust.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace tolvane::SystemTrust {
namespace {

struct Free {
    void operator()(X509* x) const { X509_free(x); }
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
template <class T> using Owned = std::unique_ptr<T, Free>;

X509* fromDer(const QByteArray& der) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return d2i_X509(nullptr, &bytes, der.size());
}

// Where a verification keeps its ChainCheck.
int checkSlot() {
    static const int slot = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return slot;
}

// Goes on past every error so that all of them are seen, and sorts them.
int noteError(int, X509_STORE_CTX* context) {
    auto* check = static_cast<ChainCheck*>(X509_STORE_CTX_get_ex_data(context, checkSlot()));
    switch (X509_STORE_CTX_get_error(context)) {
    case X509_V_OK:
        break;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        check->timeValid = false;
        break;
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL:
    case X509_V_ERR_CA_MD_TOO_WEAK:
        check->strong = false;
        break;
    default:
        check->vouched = false;
        break;
    }
    return 1;
}

// What browsers ask of a chain: at least 112 bits of security, so RSA keys of 2048 bits or more
// and no SHA-1 signatures (OpenSSL's security level 2).
constexpr int BrowserSecurityLevel = 2;

} // namespace

ChainCheck checkChain(const QList<QByteArray>& chain) {
    ChainCheck check;
    if (chain.isEmpty())
        return check;
    const Owned<X509> leaf(fromDer(chain.first()));
    const Owned<STACK_OF(X509)> others(sk_X509_new_null());
    const Owned<X509_STORE> store(X509_STORE_new());
    const Owned<X509_STORE_CTX> context(X509_STORE_CTX_new());
    if (!leaf || !others || !store || !context || X509_STORE_set_default_paths(store.get()) != 1)
        return check;
    for (qsizetype i = 1; i < chain.size(); ++i)
        if (X509* certificate = fromDer(chain[i]);
            certificate && sk_X509_push(others.get(), certificate) == 0)
            X509_free(certificate);
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), others.get()) != 1 ||
        X509_STORE_CTX_set_default(context.get(), "ssl_server") != 1)
        return check;
    X509_VERIFY_PARAM_set_auth_level(X509_STORE_CTX_get0_param(context.get()),
                                     BrowserSecurityLevel);
    check.vouched = true;
    X509_STORE_CTX_set_ex_data(context.get(), checkSlot(), &check);
    X509_STORE_CTX_set_verify_cb(context.get(), &noteError);
    if (X509_verify_cert(context.get()) != 1)
        check.vouched = false;
    return check;
}

} // namespace tolvane::SystemTrust
