// Block-cipher MACs against the GOST R 34.13-2015 examples and GnuTLS.
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/gostlib/zv_crypt_cipher.h"
#include "engine/gostlib/zv_crypt_mac.h"
#include "test_util.h"

using namespace gostlib_hash_test;

namespace {

// Lets `std::unique_ptr` release cipher contexts, which also carry MAC state.
struct CipherDeleter {
    void operator()(zv_crypt_cipher *c) const { zv_crypt_cipher_free(c); }
};
using CipherPtr = std::unique_ptr<zv_crypt_cipher, CipherDeleter>;

CipherPtr NewCipher(zv_crypt_ctx *ctx, uint32_t alg)
{
    zv_crypt_cipher *c = nullptr;
    EXPECT_EQ(zv_crypt_cipher_new(ctx, alg, &c), ZV_CRYPT_OK);
    return CipherPtr(c);
}

// Kuznyechik works on 16-byte blocks; Magma and the GOST 28147-89 variants use 8.
size_t BlockSize(uint32_t alg) { return alg == ZV_CRYPT_ALG_KUZNYECHIK ? 16 : 8; }

// MAC of msg fed in pieces of at most `chunk`; the whole n bytes.
Bytes Mac(zv_crypt_cipher *c, const Bytes &key, const zv_crypt_mac_params &params, const Bytes &msg,
          size_t chunk = 1 << 20)
{
    // The default chunk of 1 MiB feeds every message in these tests whole. The 16-byte buffer fits
    // the largest tag and is cut to the length `final` reports.
    EXPECT_EQ(zv_crypt_mac_init(c, key.data(), key.size(), &params), ZV_CRYPT_OK);
    for (size_t off = 0; off < msg.size(); off += chunk)
        EXPECT_EQ(zv_crypt_mac_update(c, msg.data() + off, std::min(chunk, msg.size() - off)), ZV_CRYPT_OK);
    Bytes out(16);
    size_t len = out.size();
    EXPECT_EQ(zv_crypt_mac_final(c, out.data(), &len), ZV_CRYPT_OK);
    out.resize(len);
    return out;
}

// Drives GnuTLS's MAC interface. A nonce is set only for a non-empty IV, and the update is skipped
// for an empty message. Deinit writes the tag into a buffer sized by `gnutls_hmac_get_len`.
Bytes GnutlsMac(gnutls_mac_algorithm_t alg, const Bytes &key, const Bytes &msg, const Bytes &iv = {})
{
    gnutls_hmac_hd_t hd;
    EXPECT_EQ(gnutls_hmac_init(&hd, alg, key.data(), key.size()), 0);
    if (!iv.empty())
        gnutls_hmac_set_nonce(hd, iv.data(), iv.size());
    if (!msg.empty()) {
        EXPECT_EQ(gnutls_hmac(hd, msg.data(), msg.size()), 0);
    }
    Bytes out(gnutls_hmac_get_len(alg));
    gnutls_hmac_deinit(hd, out.data());
    return out;
}

// Zero-initialised parameters: mode 0, no period, no IV. The tests compare this setting against
// IMIT for GOST 28147-89 and OMAC for Magma and Kuznyechik.
const zv_crypt_mac_params kDefault{};

TEST(GostlibHashMac, OmacPublishedExamples)
{
    struct Case {
        uint32_t alg;
        const char *key, *message, *mac_prefix;
    } cases[] = {
        {ZV_CRYPT_ALG_KUZNYECHIK, "8899aabbccddeeff0011223344556677fedcba98765432100123456789abcdef",
         "1122334455667700ffeeddccbbaa998800112233445566778899aabbcceeff0a"
         "112233445566778899aabbcceeff0a002233445566778899aabbcceeff0a0011",
         "336f4d296059fbe3"},
        {ZV_CRYPT_ALG_MAGMA, "ffeeddccbbaa99887766554433221100f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
         "92def06b3c130a59db54c704f8189d204a98fb2e67a8024c8912409b17b57e41", "154e7210"},
    };
    CtxPtr ctx = MakeCtx();
    for (const auto &c : cases) {
        CipherPtr cipher = NewCipher(ctx.get(), c.alg);
        Bytes mac = Mac(cipher.get(), FromHex(c.key), kDefault, FromHex(c.message));
        // Only a hex prefix is compared, the length of the printed value: 16 hex digits, or 8
        // bytes, for Kuznyechik, and 8 hex digits, or 4 bytes, for Magma.
        EXPECT_EQ(ToHex(mac).substr(0, std::strlen(c.mac_prefix)), c.mac_prefix);
    }
}

// Lengths around the block and the 1024-byte key meshing section, fed whole
// and in pieces; empty and one-block messages take the two-block path.
TEST(GostlibHashMac, MatchesGnutls)
{
    struct Peer {
        uint32_t alg;
        gnutls_mac_algorithm_t gnutls;
    } peers[] = {
        {ZV_CRYPT_ALG_GOST89_Z, GNUTLS_MAC_GOST28147_TC26Z_IMIT},
        {ZV_CRYPT_ALG_MAGMA, GNUTLS_MAC_MAGMA_OMAC},
        {ZV_CRYPT_ALG_KUZNYECHIK, GNUTLS_MAC_KUZNYECHIK_OMAC},
    };
    // GnuTLS answers zeros for an empty IMIT message: see the two-block test.
    const size_t lengths[] = {1, 8, 9, 16, 17, 1024, 1032, 1033, 3000};
    // Chunks of 1, 5 and 8 cut across block edges and across the 1024-byte boundary; 1 MiB feeds
    // each message whole.
    const size_t chunks[] = {1, 5, 8, 1 << 20};
    CtxPtr ctx = MakeCtx();
    Bytes key = Pattern(32, 3);
    for (const auto &p : peers) {
        CipherPtr cipher = NewCipher(ctx.get(), p.alg);
        for (size_t len : lengths) {
            Bytes msg = Pattern(len);
            std::string expected = ToHex(GnutlsMac(p.gnutls, key, msg));
            for (size_t chunk : chunks) {
                SCOPED_TRACE(testing::Message() << "alg " << p.alg << " length " << len << " chunk " << chunk);
                Bytes mac = Mac(cipher.get(), key, kDefault, msg, chunk);
                // Our tag is cut to GnuTLS's tag length before comparing, since GnuTLS may return
                // fewer bytes.
                EXPECT_EQ(ToHex(mac).substr(0, expected.size()), expected);
            }
        }
    }
}

// GnuTLS ignores an IV for IMIT, but an IV only enters by XOR into the
// first block: with a whole first block, IMIT_iv(M) = IMIT(M ^ iv).
TEST(GostlibHashMac, ImitInitialValueAndMeshing)
{
    CtxPtr ctx = MakeCtx();
    CipherPtr c = NewCipher(ctx.get(), ZV_CRYPT_ALG_GOST89_Z);
    // The 8-byte IV is set through `iv` and `iv_len`, the only non-zero fields of `with_iv`.
    Bytes key = Pattern(32, 9), iv = Pattern(8, 4);
    zv_crypt_mac_params with_iv{};
    with_iv.iv = iv.data();
    with_iv.iv_len = 8;
    // Each length covers at least one whole first block, which the XOR identity needs. 1032 also
    // crosses the 1024-byte mark.
    for (size_t len : {size_t{8}, size_t{20}, size_t{1032}}) {
        Bytes msg = Pattern(len), shifted = msg;
        // XORing the IV into the first 8 message bytes turns it into GnuTLS's input without an IV.
        for (size_t i = 0; i < 8; i++)
            shifted[i] ^= iv[i];
        // Only the first 4 bytes of our tag are compared, and they must equal GnuTLS's whole IMIT
        // tag.
        EXPECT_EQ(ToHex(Mac(c.get(), key, with_iv, msg).data(), 4),
                  ToHex(GnutlsMac(GNUTLS_MAC_GOST28147_TC26Z_IMIT, key, shifted)))
            << len;
    }
    // Without meshing the MAC agrees up to 1024 bytes and differs after.
    zv_crypt_mac_params no_rekey{};
    // Mode 1 is the setting that `InitParameterRules` accepts with a 512-byte period, which mode 0
    // refuses.
    no_rekey.mode = 1;
    Bytes msg = Pattern(1032);
    // The short message is the first 1024 bytes of `msg`.
    Bytes short_msg(msg.begin(), msg.begin() + 1024);
    EXPECT_EQ(Mac(c.get(), key, no_rekey, short_msg), Mac(c.get(), key, kDefault, short_msg));
    EXPECT_NE(Mac(c.get(), key, no_rekey, msg), Mac(c.get(), key, kDefault, msg));
}

// An empty message is authenticated over two zero blocks (GnuTLS returns
// zeros there): IMIT() = IMIT(8 zero bytes) = IMIT(16 zero bytes).
TEST(GostlibHashMac, ImitOfShortMessagesUsesTwoBlocks)
{
    CtxPtr ctx = MakeCtx();
    CipherPtr c = NewCipher(ctx.get(), ZV_CRYPT_ALG_GOST89_A);
    Bytes key = Pattern(32, 1);
    Bytes empty = Mac(c.get(), key, kDefault, {});
    EXPECT_EQ(empty, Mac(c.get(), key, kDefault, Bytes(8, 0)));
    EXPECT_EQ(empty, Mac(c.get(), key, kDefault, Bytes(16, 0)));
    // Three bytes of 0x01 must give the same tag as the same bytes padded with zeros to a full
    // 8-byte block.
    EXPECT_EQ(Mac(c.get(), key, kDefault, Bytes(3, 1)), Mac(c.get(), key, kDefault, FromHex("0101010000000000")));
}

// OMAC-ACPKM rebuilt from its parts: section keys and K1 from the CTR-ACPKM
// keystream under the master key, blocks chained with plain ECB encryption.
Bytes ReferenceOmacAcpkm(zv_crypt_ctx *ctx, uint32_t alg, const Bytes &key, size_t period,
                         size_t acpkm_section, const Bytes &msg)
{
    // An empty message still makes one block. For Magma (n = 8) with 33 bytes and period 16, that
    // is 5 blocks, 40 bytes, and so 3 sections.
    const size_t n = BlockSize(alg);
    const size_t blocks = msg.empty() ? 1 : (msg.size() + n - 1) / n;
    const size_t sections = (blocks * n + period - 1) / period;

    CipherPtr ctr = NewCipher(ctx, alg);
    // The CTR IV is half a block of 0xff bytes, and rekeying happens every `acpkm_section` bytes.
    Bytes iv(n / 2, 0xff);
    zv_crypt_cipher_params params{};
    params.mode = ZV_CRYPT_MODE_CTR;
    params.rekey = ZV_CRYPT_REKEY_ACPKM;
    params.section = acpkm_section;
    params.iv = iv.data();
    params.iv_len = iv.size();
    EXPECT_EQ(zv_crypt_cipher_encrypt_init(ctr.get(), key.data(), 32, &params), ZV_CRYPT_OK);
    // Encrypting zeros yields the raw keystream. Each section takes 32 key bytes followed by n
    // bytes of K1, so 40 bytes per Magma section and 48 per Kuznyechik section.
    Bytes material(sections * (32 + n), 0);
    EXPECT_EQ(zv_crypt_cipher_encrypt_inplace(ctr.get(), material.data(), material.size()), ZV_CRYPT_OK);

    // A fresh context with zeroed parameters encrypts one block in place under the section's
    // 32-byte key, so no state carries between blocks.
    auto encrypt = [&](size_t section, Bytes &block) {
        CipherPtr ecb = NewCipher(ctx, alg);
        zv_crypt_cipher_params p{};
        EXPECT_EQ(zv_crypt_cipher_encrypt_init(ecb.get(), material.data() + section * (32 + n), 32, &p),
                  ZV_CRYPT_OK);
        EXPECT_EQ(zv_crypt_cipher_encrypt_inplace(ecb.get(), block.data(), n), ZV_CRYPT_OK);
    };
    // A one-bit left shift over the whole block, with byte 0 as the most significant; each byte
    // takes the top bit of the next one. If the input's top bit was set, 0x87 (16-byte blocks) or
    // 0x1b (8-byte blocks) is XORed into the last byte. An 8-byte input of 0x80 followed by zeros
    // gives seven zeros and 0x1b.
    auto dbl = [&](const Bytes &in) {
        Bytes out(n);
        for (size_t i = 0; i < n; i++)
            out[i] = static_cast<uint8_t>(in[i] << 1 | (i + 1 < n ? in[i + 1] >> 7 : 0));
        if (in[0] & 0x80)
            out[n - 1] ^= n == 16 ? 0x87 : 0x1b;
        return out;
    };

    Bytes chain(n, 0);
    for (size_t b = 0; b < blocks; b++) {
        // The section comes from the block's byte offset. With n = 16 and period 32, blocks 0 and
        // 1 use section 0 and blocks 2 and 3 use section 1.
        size_t section = b * n / period;
        Bytes block(n, 0);
        // The inner `min` keeps the subtraction from going below zero for an empty message, giving
        // `take` = 0.
        size_t take = std::min(n, msg.size() - std::min(msg.size(), b * n));
        if (take > 0)
            std::memcpy(block.data(), msg.data() + b * n, take);
        if (b + 1 == blocks) {
            // The last block takes K1 from its own section's material, right after that section's
            // 32 key bytes.
            const uint8_t *k1p = material.data() + section * (32 + n) + 32;
            Bytes subkey(k1p, k1p + n);
            // A partial last block, including the all-padding block of an empty message, gets a
            // 0x80 byte after the data and uses K1 doubled instead of K1.
            if (take < n) {
                block[take] = 0x80;
                subkey = dbl(subkey);
            }
            for (size_t i = 0; i < n; i++)
                block[i] ^= subkey[i];
        }
        // A CBC-style chain from a zero block: each block is XORed into the chain, and the chain
        // is encrypted under the current section's key.
        for (size_t i = 0; i < n; i++)
            chain[i] ^= block[i];
        encrypt(section, chain);
    }
    return chain;
}

TEST(GostlibHashMac, OmacAcpkmSectionsMatchReference)
{
    // With a period of 16 for Magma and 32 for Kuznyechik, a section holds two blocks; with 48 it
    // holds three. `acpkm_section` sets the CTR rekeying interval used to derive those keys.
    struct Case {
        uint32_t alg;
        size_t period, acpkm_section;
    } cases[] = {
        {ZV_CRYPT_ALG_MAGMA, 16, 40},
        {ZV_CRYPT_ALG_KUZNYECHIK, 32, 48},
        {ZV_CRYPT_ALG_KUZNYECHIK, 48, 96},
    };
    CtxPtr ctx = MakeCtx();
    Bytes key = Pattern(32, 11);
    for (const auto &c : cases) {
        CipherPtr cipher = NewCipher(ctx.get(), c.alg);
        zv_crypt_mac_params params{};
        params.mode = ZV_CRYPT_MAC_OMAC_ACPKM;
        params.period = c.period;
        params.acpkm_section = c.acpkm_section;
        // Lengths cover the empty message, exact multiples of each block size and partial last
        // blocks. Sizes up to 160 span several sections.
        for (size_t len : {size_t{0}, size_t{8}, size_t{16}, size_t{32}, size_t{33}, size_t{100}, size_t{160}}) {
            SCOPED_TRACE(testing::Message() << "alg " << c.alg << " period " << c.period << " length " << len);
            Bytes msg = Pattern(len);
            Bytes expected = ReferenceOmacAcpkm(ctx.get(), c.alg, key, c.period, c.acpkm_section, msg);
            EXPECT_EQ(ToHex(Mac(cipher.get(), key, params, msg)), ToHex(expected));
            // Five-byte pieces cut across blocks and sections and must give the same tag as the
            // whole message.
            EXPECT_EQ(ToHex(Mac(cipher.get(), key, params, msg, 5)), ToHex(expected));
        }
    }
}

TEST(GostlibHashMac, InitParameterRules)
{
    struct Case {
        uint32_t alg, mode;
        uint64_t period, acpkm_section;
        bool iv;
        uint64_t iv_len;
        zv_crypt_status expected;
    } cases[] = {
        {ZV_CRYPT_ALG_GOST89_A, 0, 0, 0, false, 0, ZV_CRYPT_OK},
        {ZV_CRYPT_ALG_GOST89_A, 0, 1024, 0, true, 8, ZV_CRYPT_OK},
        {ZV_CRYPT_ALG_GOST89_A, 0, 512, 0, false, 0, ZV_CRYPT_E_INVALID_ARGUMENT},
        {ZV_CRYPT_ALG_GOST89_A, 1, 512, 0, false, 0, ZV_CRYPT_OK},
        {ZV_CRYPT_ALG_GOST89_A, 0, 0, 0, true, 4, ZV_CRYPT_E_INVALID_ARGUMENT},
        {ZV_CRYPT_ALG_GOST89_A, 0, 0, 0, false, 8, ZV_CRYPT_E_INVALID_ARGUMENT},
        {ZV_CRYPT_ALG_GOST89_A, 3, 0, 40, false, 0, ZV_CRYPT_E_INVALID_ARGUMENT},
        {ZV_CRYPT_ALG_MAGMA, 2, 0, 0, false, 0, ZV_CRYPT_E_INVALID_ARGUMENT},
        {ZV_CRYPT_ALG_MAGMA, 4, 0, 0, false, 0, ZV_CRYPT_E_INVALID_ARGUMENT},
        {ZV_CRYPT_ALG_MAGMA, 3, 0, 40, false, 0, ZV_CRYPT_OK},
        {ZV_CRYPT_ALG_MAGMA, 3, 0, 48, false, 0, ZV_CRYPT_E_INVALID_ARGUMENT},
        {ZV_CRYPT_ALG_MAGMA, 3, 0, 0, false, 0, ZV_CRYPT_E_INVALID_ARGUMENT},
        {ZV_CRYPT_ALG_MAGMA, 3, 12, 40, false, 0, ZV_CRYPT_E_INVALID_ARGUMENT},
        {ZV_CRYPT_ALG_KUZNYECHIK, 3, 0, 48, false, 0, ZV_CRYPT_OK},
        {ZV_CRYPT_ALG_KUZNYECHIK, 2, 0, 0, false, 0, ZV_CRYPT_E_INVALID_ARGUMENT},
    };
    CtxPtr ctx = MakeCtx();
    Bytes key = Pattern(32), iv = Pattern(8);
    for (const auto &c : cases) {
        CipherPtr cipher = NewCipher(ctx.get(), c.alg);
        // Aggregate order: mode, period, `acpkm_section`, IV pointer, IV length.
        zv_crypt_mac_params p{c.mode, c.period, c.acpkm_section, c.iv ? iv.data() : nullptr, c.iv_len};
        EXPECT_EQ(zv_crypt_mac_init(cipher.get(), key.data(), 32, &p), c.expected)
            << "alg " << c.alg << " mode " << c.mode << " period " << c.period << " acpkm "
            << c.acpkm_section << " iv_len " << c.iv_len;
    }
    CipherPtr cipher = NewCipher(ctx.get(), ZV_CRYPT_ALG_MAGMA);
    EXPECT_EQ(zv_crypt_mac_init(nullptr, key.data(), 32, &kDefault), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_mac_init(cipher.get(), nullptr, 32, &kDefault), ZV_CRYPT_E_INVALID_ARGUMENT);
    // A 16-byte key is refused; MAC keys are 32 bytes.
    EXPECT_EQ(zv_crypt_mac_init(cipher.get(), key.data(), 16, &kDefault), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_mac_init(cipher.get(), key.data(), 32, nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
}

TEST(GostlibHashMac, StateAndLengthRules)
{
    CtxPtr ctx = MakeCtx();
    CipherPtr c = NewCipher(ctx.get(), ZV_CRYPT_ALG_KUZNYECHIK);
    Bytes key = Pattern(32), msg = Pattern(40), out(32, 0xee);
    size_t len = out.size();

    // Not keyed as a MAC.
    EXPECT_EQ(zv_crypt_mac_update(c.get(), msg.data(), msg.size()), ZV_CRYPT_E_NOT_INITIALIZED);
    EXPECT_EQ(zv_crypt_mac_final(c.get(), out.data(), &len), ZV_CRYPT_E_NOT_INITIALIZED);

    ASSERT_EQ(zv_crypt_mac_init(c.get(), key.data(), 32, &kDefault), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_mac_update(nullptr, msg.data(), 1), ZV_CRYPT_E_INVALID_ARGUMENT);
    // A null pointer is accepted only with length 0.
    EXPECT_EQ(zv_crypt_mac_update(c.get(), nullptr, 0), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_mac_update(c.get(), nullptr, 1), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_mac_update(c.get(), msg.data(), msg.size()), ZV_CRYPT_OK);
    // A cipher call on a MAC context is refused.
    EXPECT_EQ(zv_crypt_cipher_encrypt_inplace(c.get(), out.data(), 16), ZV_CRYPT_E_NOT_INITIALIZED);

    // A null output with `len` 0 is a size query and reports the 16-byte Kuznyechik tag.
    len = 0;
    EXPECT_EQ(zv_crypt_mac_final(c.get(), nullptr, &len), ZV_CRYPT_OK);
    EXPECT_EQ(len, 16u);
    len = 0;
    EXPECT_EQ(zv_crypt_mac_final(c.get(), out.data(), &len), ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(len, 16u);
    EXPECT_EQ(zv_crypt_mac_final(c.get(), out.data(), nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
    // A 32-byte buffer is accepted and `len` drops to 16. The bytes past the tag keep their 0xee
    // fill, showing nothing beyond the tag is written.
    len = 32;
    EXPECT_EQ(zv_crypt_mac_final(c.get(), out.data(), &len), ZV_CRYPT_OK);
    EXPECT_EQ(len, 16u);
    EXPECT_EQ(Bytes(out.begin() + 16, out.end()), Bytes(16, 0xee));
    EXPECT_EQ(ToHex(out.data(), 16), ToHex(GnutlsMac(GNUTLS_MAC_KUZNYECHIK_OMAC, key, msg)));

    // A finished MAC needs a new init; a shorter output is the MAC's prefix.
    EXPECT_EQ(zv_crypt_mac_update(c.get(), msg.data(), 1), ZV_CRYPT_E_NOT_INITIALIZED);
    ASSERT_EQ(zv_crypt_mac_init(c.get(), key.data(), 32, &kDefault), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_mac_update(c.get(), msg.data(), msg.size()), ZV_CRYPT_OK);
    Bytes prefix(4);
    len = prefix.size();
    EXPECT_EQ(zv_crypt_mac_final(c.get(), prefix.data(), &len), ZV_CRYPT_OK);
    EXPECT_EQ(ToHex(prefix), ToHex(out.data(), 4));
}

TEST(GostlibHashMac, CopyCarriesTheMessageState)
{
    CtxPtr ctx = MakeCtx();
    Bytes key = Pattern(32, 5), msg = Pattern(90);
    // Magma OMAC-ACPKM with period 16 and `acpkm_section` 40, written in aggregate order.
    zv_crypt_mac_params acpkm{ZV_CRYPT_MAC_OMAC_ACPKM, 16, 40, nullptr, 0};
    CipherPtr c = NewCipher(ctx.get(), ZV_CRYPT_ALG_MAGMA);
    Bytes expected = Mac(c.get(), key, acpkm, msg);

    ASSERT_EQ(zv_crypt_mac_init(c.get(), key.data(), 32, &acpkm), ZV_CRYPT_OK);
    // Thirty-seven bytes stops in the middle of a block and of a section, so the copy must carry a
    // partial block and the current section key.
    ASSERT_EQ(zv_crypt_mac_update(c.get(), msg.data(), 37), ZV_CRYPT_OK);
    zv_crypt_cipher *raw = nullptr;
    ASSERT_EQ(zv_crypt_cipher_copy(c.get(), &raw), ZV_CRYPT_OK);
    CipherPtr copy(raw);
    for (zv_crypt_cipher *each : {c.get(), copy.get()}) {
        ASSERT_EQ(zv_crypt_mac_update(each, msg.data() + 37, msg.size() - 37), ZV_CRYPT_OK);
        // The Magma tag is 8 bytes, matching the size of `expected`. Both the original and the
        // copy must produce it after the same 53 remaining bytes.
        Bytes out(8);
        size_t len = out.size();
        ASSERT_EQ(zv_crypt_mac_final(each, out.data(), &len), ZV_CRYPT_OK);
        EXPECT_EQ(out, expected);
    }
}

}  // namespace
