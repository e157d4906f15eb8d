// The engine's decoding of GOST SubjectPublicKeyInfo (certificates and key
// pairs from tokens reach it through OpenSSL), then the decoded key at work:
// printed, encoded again and checking a signature.
//
// Input: the DER SubjectPublicKeyInfo; bytes after it are a signature over a
// fixed message.
#include "fuzz/support/gost_keys.h"
#include "fuzz/support/openssl_target.h"

#include <openssl/x509.h>

namespace {

const unsigned char kMessage[] = "message signed by the token";

}  // namespace

void zv_fuzz::fuzzOne(const std::uint8_t* data, std::size_t size) {
    const unsigned char* in = data;
    const Backend::EvpPkeyHandle key(d2i_PUBKEY(nullptr, &in, static_cast<long>(size)));
    if (!key || !zv_fuzz::isGostKey(key.get())) return;
    const std::span<const unsigned char> signature(in, data + size);

    zv_fuzz::printKey(key.get(), false);

    // A key the engine decoded it can encode again, to the same key.
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key.get(), &der);
    if (length <= 0) std::abort();
    const unsigned char* again = der;
    const Backend::EvpPkeyHandle decoded(d2i_PUBKEY(nullptr, &again, length));
    OPENSSL_free(der);
    if (!decoded || EVP_PKEY_eq(key.get(), decoded.get()) != 1) std::abort();

    zv_fuzz::verify(key.get(), signature, kMessage);
}
