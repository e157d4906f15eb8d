// The engine's decoding of GOST private keys from PKCS#8, as PKCS#12 import
// reaches it: every form of the private key field (raw, masked, OCTET
// STRING, INTEGER, masked structure), then the key at work: printed, encoded
// again, and a signature made with it that its own public key must accept.
#include "fuzz/support/gost_keys.h"
#include "fuzz/support/openssl_target.h"

#include <openssl/x509.h>

namespace {

const unsigned char kMessage[] = "message signed with an imported key";

using Pkcs8Handle = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Backend::OsslFree<PKCS8_PRIV_KEY_INFO_free>>;

// A signature the key makes must verify with it.
void signAndVerify(EVP_PKEY* key) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr) std::abort();
    unsigned char signature[128];
    std::size_t length = sizeof signature;
    const bool signedOk = EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                          EVP_DigestSign(context, signature, &length, kMessage, sizeof kMessage) == 1;
    EVP_MD_CTX_free(context);
    if (signedOk && zv_fuzz::verify(key, {signature, length}, kMessage) != 1) std::abort();
}

}  // namespace

void zv_fuzz::fuzzOne(const std::uint8_t* data, std::size_t size) {
    const unsigned char* in = data;
    const Pkcs8Handle info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, static_cast<long>(size)));
    if (!info) return;
    const Backend::EvpPkeyHandle key(EVP_PKCS82PKEY(info.get()));
    if (!key || !zv_fuzz::isGostKey(key.get())) return;

    zv_fuzz::printKey(key.get(), true);

    // The key encoded again is the same key.
    const Pkcs8Handle encoded(EVP_PKEY2PKCS8(key.get()));
    if (!encoded) std::abort();
    const Backend::EvpPkeyHandle decoded(EVP_PKCS82PKEY(encoded.get()));
    if (!decoded || EVP_PKEY_eq(key.get(), decoded.get()) != 1) std::abort();

    signAndVerify(key.get());
}
