// EVP and GnuTLS helpers shared by the cipher tests.
#pragma once

#include <openssl/evp.h>

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_engine.h"

namespace zv_test {

using Bytes = std::vector<unsigned char>;

// Lets std::unique_ptr release a context with EVP_CIPHER_CTX_free, so each context made by start
// is freed on every path out, including the throws in start and update.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Calls engine() before the lookup, and throws a runtime_error that names the cipher when the
// lookup returns null, so callers never get a null cipher.
inline const EVP_CIPHER *cipher(const char *name)
{
    engine();
    const EVP_CIPHER *c = EVP_get_cipherbyname(name);
    if (c == nullptr)
        throw std::runtime_error(std::string("no cipher ") + name);
    return c;
}

// The key is passed without a length, so it must hold at least the cipher's key length. An empty
// iv goes in as nullptr, which leaves the IV unset for a later step. A true enc gives encryption
// and false gives decryption.
inline CipherCtx start(const char *name, const Bytes &key, const Bytes &iv, bool enc)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!EVP_CipherInit_ex(ctx.get(), cipher(name), nullptr, key.data(),
                           iv.empty() ? nullptr : iv.data(), enc ? 1 : 0))
        throw std::runtime_error(std::string("init ") + name);
    // With padding off, output length equals input length, and block modes need whole blocks. No
    // EVP_CipherFinal is ever called here.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return ctx;
}

// Runs data through the cipher in pieces of at most chunk bytes.
inline Bytes update(EVP_CIPHER_CTX *ctx, const Bytes &data, size_t chunk = 0)
{
    // Leaves 32 bytes of room beyond the input, because one EVP_CipherUpdate call can write more
    // than its own piece when it flushes bytes held back from earlier pieces.
    Bytes out(data.size() + 32);
    int total = 0;
    for (size_t at = 0; at < data.size();) {
        // A chunk of 0 means the rest in one call. For example, 9000 bytes with a chunk of 1000
        // take nine calls, and 64 bytes with a chunk of 5 take thirteen, the last being 4 bytes.
        const size_t n = chunk == 0 ? data.size() - at : std::min(chunk, data.size() - at);
        int len = 0;
        // Writes at out + total so the pieces land end to end. len can fall short of n when a
        // block mode keeps a partial block back.
        if (!EVP_CipherUpdate(ctx, out.data() + total, &len, data.data() + at, static_cast<int>(n)))
            throw std::runtime_error("update");
        total += len;
        at += n;
    }
    // Shrinks to the bytes actually produced. A partial block still held in the context is not
    // returned.
    out.resize(static_cast<size_t>(total));
    return out;
}

// One-shot encrypt or decrypt with a fresh context, which is freed on return.
inline Bytes crypt(const char *name, const Bytes &key, const Bytes &iv, const Bytes &data,
                   bool enc, size_t chunk = 0)
{
    CipherCtx ctx = start(name, key, iv, enc);
    return update(ctx.get(), data, chunk);
}

// Deterministic bytes (i * 7 + 3) mod 256. For example, n = 4 gives 03 0a 11 18. The tests use
// them as keys, IVs and data.
inline Bytes pattern(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(i * 7 + 3);
    return out;
}

inline Bytes gnutls_encrypt(gnutls_cipher_algorithm_t alg, const Bytes &key, const Bytes &iv,
                            const Bytes &data)
{
    // The datums point into the caller's vectors. const_cast is needed only because gnutls_datum_t
    // has a non-const pointer.
    gnutls_datum_t k = {const_cast<unsigned char *>(key.data()), static_cast<unsigned>(key.size())};
    gnutls_datum_t v = {const_cast<unsigned char *>(iv.data()), static_cast<unsigned>(iv.size())};
    gnutls_cipher_hd_t h;
    if (gnutls_cipher_init(&h, alg, &k, &v) < 0)
        throw std::runtime_error("gnutls_cipher_init");
    Bytes out(data.size());
    const int rc = gnutls_cipher_encrypt2(h, data.data(), data.size(), out.data(), out.size());
    // The handle is released before rc is checked, so a failed encryption does not keep it.
    gnutls_cipher_deinit(h);
    if (rc < 0)
        throw std::runtime_error("gnutls_cipher_encrypt2");
    return out;
}

// HMAC of data under key. The output is sized from gnutls_hmac_get_len, and gnutls_hmac_deinit
// writes the final value into it.
inline Bytes gnutls_mac(gnutls_mac_algorithm_t alg, const Bytes &key, const Bytes &data)
{
    gnutls_hmac_hd_t h;
    if (gnutls_hmac_init(&h, alg, key.data(), key.size()) < 0)
        throw std::runtime_error("gnutls_hmac_init");
    gnutls_hmac(h, data.data(), data.size());
    Bytes out(gnutls_hmac_get_len(alg));
    gnutls_hmac_deinit(h, out.data());
    return out;
}

} // namespace zv_test
