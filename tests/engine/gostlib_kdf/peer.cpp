/*
 * Provides the tests' helpers for hex, byte joining and a library context, plus reference results
 * computed with GnuTLS in the peer namespace. The peer functions wrap GnuTLS one-shot HMAC and
 * cipher calls, and check turns any negative GnuTLS code into an exception. KDF_256 is built on
 * the HMAC wrapper and GOST 28147-89 ECB on the CFB wrapper.
 */
#include "peer.h"

#include "tests/support/hex_bytes.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <sys/random.h>

#include <stdexcept>

namespace gostlib_kdf_test {

Bytes hex(const std::string &text)
{
    std::string digits = text;
    // Spaces and newlines are dropped so that long constants can be split across lines.
    std::erase_if(digits, [](char ch) { return ch == ' ' || ch == '\n'; });
    return zv_support::fromHex(digits);
}

std::string toHex(const Bytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

static int systemRandom(uint8_t *out, size_t len)
{
    // Any short read counts as failure, reported as 1.
    return getrandom(out, len, 0) == static_cast<ssize_t>(len) ? 0 : 1;
}

CtxHolder::CtxHolder()
{
    // Only the random source is set, and the other ops stay zero.
    zv_crypt_ops ops{};
    ops.rng = systemRandom;
    // Throwing here means a holder whose context failed never reaches a test.
    if (zv_crypt_new(&ops, &ctx) != ZV_CRYPT_OK)
        throw std::runtime_error("zv_crypt_new failed");
}

CtxHolder::~CtxHolder()
{
    zv_crypt_free(ctx);
}

namespace peer {

static void check(int rc, const char *what)
{
    // GnuTLS reports errors as negative codes, so zero and positive values pass.
    if (rc < 0)
        throw std::runtime_error(std::string(what) + ": " + gnutls_strerror(rc));
}

static Bytes mac(gnutls_mac_algorithm_t alg, const Bytes &key, const Bytes &data)
{
    // The output is sized from the algorithm, 32 bytes for Streebog-256.
    Bytes out(gnutls_hmac_get_len(alg));
    check(gnutls_hmac_fast(alg, key.data(), key.size(), data.data(), data.size(), out.data()),
          "gnutls_hmac_fast");
    return out;
}

static Bytes encrypt(gnutls_cipher_algorithm_t alg, const Bytes &key, const Bytes &iv,
                     const Bytes &data)
{
    gnutls_cipher_hd_t h;
    gnutls_datum_t k{const_cast<uint8_t *>(key.data()), static_cast<unsigned>(key.size())};
    gnutls_datum_t v{const_cast<uint8_t *>(iv.data()), static_cast<unsigned>(iv.size())};
    check(gnutls_cipher_init(&h, alg, &k, &v), "gnutls_cipher_init");
    Bytes out(data.size());
    const int rc = gnutls_cipher_encrypt2(h, data.data(), data.size(), out.data(), out.size());
    // The handle is released before check can throw, so it is not kept on failure.
    gnutls_cipher_deinit(h);
    check(rc, "gnutls_cipher_encrypt2");
    return out;
}

Bytes hmacStreebog256(const Bytes &key, const Bytes &msg)
{
    return mac(GNUTLS_MAC_STREEBOG_256, key, msg);
}

Bytes kdf256(const Bytes &key, const Bytes &label, const Bytes &seed)
{
    // The input is counter 1 as one byte, the label, a zero byte, the seed, then L = 256 bits as
    // the two bytes 01 00.
    return hmacStreebog256(key, concat({{0x01}, label, {0x00}, seed, {0x01, 0x00}}));
}

static gnutls_cipher_algorithm_t cfbOf(uint32_t alg)
{
    switch (alg) {
    case ZV_CRYPT_ALG_GOST89_Z: return GNUTLS_CIPHER_GOST28147_TC26Z_CFB;
    case ZV_CRYPT_ALG_GOST89_A: return GNUTLS_CIPHER_GOST28147_CPA_CFB;
    case ZV_CRYPT_ALG_GOST89_B: return GNUTLS_CIPHER_GOST28147_CPB_CFB;
    case ZV_CRYPT_ALG_GOST89_C: return GNUTLS_CIPHER_GOST28147_CPC_CFB;
    case ZV_CRYPT_ALG_GOST89_D: return GNUTLS_CIPHER_GOST28147_CPD_CFB;
    // Only the five GOST 28147-89 parameter sets map to a CFB cipher, and any other id throws.
    default: throw std::invalid_argument("not a GOST 28147-89 id");
    }
}

Bytes gost89Cfb(uint32_t alg, const Bytes &key, const Bytes &iv, const Bytes &data)
{
    return encrypt(cfbOf(alg), key, iv, data);
}

Bytes gost89Ecb(uint32_t alg, const Bytes &key, const Bytes &data)
{
    // The first CFB block of zeros under IV = x is E(x).
    Bytes out;
    for (size_t i = 0; i < data.size(); i += 8) {
        const Bytes block(data.begin() + i, data.begin() + i + 8);
        // Each 8-byte input block is used as the IV over a zero block, so the data length must be
        // a multiple of 8.
        const Bytes e = gost89Cfb(alg, key, block, Bytes(8, 0));
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

Bytes imitZ(const Bytes &key, const Bytes &data)
{
    return mac(GNUTLS_MAC_GOST28147_TC26Z_IMIT, key, data);
}

Bytes omac(uint32_t alg, const Bytes &key, const Bytes &data)
{
    // Any id other than Magma selects Kuznyechik.
    return mac(alg == ZV_CRYPT_ALG_MAGMA ? GNUTLS_MAC_MAGMA_OMAC : GNUTLS_MAC_KUZNYECHIK_OMAC,
               key, data);
}

Bytes ctr(uint32_t alg, const Bytes &key, const Bytes &iv, const Bytes &data)
{
    // Shorter than one ACPKM section, so plain CTR.
    return encrypt(alg == ZV_CRYPT_ALG_MAGMA ? GNUTLS_CIPHER_MAGMA_CTR_ACPKM
                                             : GNUTLS_CIPHER_KUZNYECHIK_CTR_ACPKM,
                   key, iv, data);
}

} // namespace peer
} // namespace gostlib_kdf_test
