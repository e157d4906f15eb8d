/*
 * Tests MGM authenticated encryption for Kuznyechik and Magma against the published examples. Each
 * test runs twice, once on the carry-less multiply path and once on the bitwise path, chosen by
 * the fixture's bool parameter through the context's internal flag. The fixture keeps one cipher
 * object, which init creates on first use and reuses for later encrypt and decrypt setups. Tests
 * that change algorithm free it and reset it to null so that the next init builds one for the
 * right algorithm. Each round is init, then in-place or two-buffer calls, then a final that gives
 * or checks the tag and leaves the cipher needing init again.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/mgm_internal.h"
#include "peer.h"

using namespace gostlib_kdf_test;

namespace {

struct MgmExample {
    const char *name;
    uint32_t alg;
    // The nonce length equals the block size, 16 bytes for Kuznyechik and 8 for Magma, and tests
    // use it as n.
    Bytes key, nonce, aad, plain, cipher, tag;
};

// The MGM examples published for Kuznyechik and Magma.
const MgmExample kExamples[] = {
    {"kuznyechik", ZV_CRYPT_ALG_KUZNYECHIK,
     hex("8899aabbccddeeff0011223344556677fedcba98765432100123456789abcdef"),
     hex("1122334455667700ffeeddccbbaa9988"),
     hex("0202020202020202010101010101010104040404040404040303030303030303ea0505050505050505"),
     hex("1122334455667700ffeeddccbbaa998800112233445566778899aabbcceeff0a112233445566778899aabb"
         "cceeff0a002233445566778899aabbcceeff0a0011aabbcc"),
     hex("a9757b8147956e9055b8a33de89f42fc8075d2212bf9fd5bd3f7069aadc16b39497ab15915a6ba85936b5d"
         "0ea9f6851cc60c14d4d3f883d0ab94420695c76deb2c7552"),
     hex("cf5d656f40c34f5c46e8bb0e29fcdb4c")},
    {"magma", ZV_CRYPT_ALG_MAGMA,
     hex("ffeeddccbbaa99887766554433221100f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"),
     hex("12def06b3c130a59"),
     hex("01010101010101010202020202020202030303030303030304040404040404040505050505050505ea"),
     hex("ffeeddccbbaa998811223344556677008899aabbcceeff0a0011223344556677"
         "99aabbcceeff0a001122334455667788aabbcceeff0a00112233445566778899aabbcc"),
     hex("c795066c5f9ea03b85113342459185ae1f2e00d6bf2b785d940470b8bb9c8e7d9a5dd3731f7ddc70ec27cb"
         "0ace6fa57670f65c646abb75d547aa37c3bcb5c34e03bb9c"),
     hex("a7928069aa10fd10")},
};

class GostlibKdfMgm : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Set before the skip check, on the context that init later hands to zv_crypt_cipher_new.
        holder.ctx->has_clmul = GetParam();
        if (GetParam() && !__builtin_cpu_supports("pclmul"))
            GTEST_SKIP() << "no carry-less multiplication on this processor";
    }
    ~GostlibKdfMgm() override { zv_crypt_cipher_free(c); }

    zv_crypt_status init(const MgmExample &ex, bool encrypt, const Bytes &nonce,
                         const Bytes &aad)
    {
        // The algorithm is fixed when the cipher is made, so c is only created while null. Callers
        // that switch examples must free it and null it first.
        if (c == nullptr) {
            EXPECT_EQ(zv_crypt_cipher_new(holder.ctx, ex.alg, &c), ZV_CRYPT_OK);
        }
        zv_crypt_cipher_params p{};
        p.mode = ZV_CRYPT_MODE_MGM;
        p.iv = nonce.data();
        p.iv_len = nonce.size();
        // An empty AAD is passed as a null pointer with length 0. A null pointer with a nonzero
        // length is refused, as RefusesBadNonceAndForeignModeTags shows.
        p.aad = aad.empty() ? nullptr : aad.data();
        p.aad_len = aad.size();
        return encrypt ? zv_crypt_cipher_encrypt_init(c, ex.key.data(), 32, &p)
                       : zv_crypt_cipher_decrypt_init(c, ex.key.data(), 32, &p);
    }
    zv_crypt_status init(const MgmExample &ex, bool encrypt)
    {
        return init(ex, encrypt, ex.nonce, ex.aad);
    }

    // Encrypts (or decrypts) in place in pieces of the given sizes, cycling.
    Bytes run(bool encrypt, Bytes data, std::vector<size_t> pieces)
    {
        size_t at = 0, k = 0;
        while (at < data.size()) {
            // A piece of SIZE_MAX means one call for all the rest. For the 67-byte Kuznyechik text
            // and pieces {1, 15, 17}, the calls take 1, 15, 17, 1, 15, 17 and 1 bytes, the last
            // cut to what is left.
            const size_t len = std::min(pieces[k++ % pieces.size()], data.size() - at);
            EXPECT_EQ(encrypt ? zv_crypt_cipher_encrypt_inplace(c, data.data() + at, len)
                              : zv_crypt_cipher_decrypt_inplace(c, data.data() + at, len),
                      ZV_CRYPT_OK);
            at += len;
        }
        return data;
    }

    Bytes finalTag(size_t len)
    {
        Bytes tag(len);
        // len goes in as the buffer size and comes back as the tag length n. Asking for 32
        // therefore returns a 16- or 8-byte tag.
        EXPECT_EQ(zv_crypt_cipher_aead_encrypt_final(c, tag.data(), &len), ZV_CRYPT_OK);
        tag.resize(len);
        return tag;
    }

    CtxHolder holder;
    zv_crypt_cipher *c = nullptr;
};

TEST_P(GostlibKdfMgm, ReproducesThePublishedExamplesInAnyPieces)
{
    // Pieces of 1, 15 and 17 bytes do not line up with the 16- or 8-byte blocks, so partial blocks
    // carry over between calls.
    const std::vector<std::vector<size_t>> splits = {{SIZE_MAX}, {1}, {15}, {17}, {1, 15, 17}};
    for (const MgmExample &ex : kExamples) {
        for (const auto &pieces : splits) {
            ASSERT_EQ(init(ex, true), ZV_CRYPT_OK);
            EXPECT_EQ(run(true, ex.plain, pieces), ex.cipher) << ex.name << " " << pieces[0];
            EXPECT_EQ(finalTag(32), ex.tag) << ex.name << " " << pieces[0];

            ASSERT_EQ(init(ex, false), ZV_CRYPT_OK);
            EXPECT_EQ(run(false, ex.cipher, pieces), ex.plain) << ex.name;
            EXPECT_EQ(zv_crypt_cipher_aead_decrypt_final(c, ex.tag.data(), ex.tag.size()),
                      ZV_CRYPT_OK);
        }
        // Freed here so that the next example's init builds a cipher for its own algorithm.
        zv_crypt_cipher_free(c);
        c = nullptr;
    }
}

TEST_P(GostlibKdfMgm, TwoBufferCallsAgreeWithInPlaceOnes)
{
    const MgmExample &ex = kExamples[0];
    ASSERT_EQ(init(ex, true), ZV_CRYPT_OK);
    Bytes out(ex.plain.size());
    // 20 is not a multiple of either block size, so the second call starts in the middle of a
    // block.
    ASSERT_EQ(zv_crypt_cipher_encrypt(c, ex.plain.data(), out.data(), 20), ZV_CRYPT_OK);
    ASSERT_EQ(zv_crypt_cipher_encrypt(c, ex.plain.data() + 20, out.data() + 20, out.size() - 20),
              ZV_CRYPT_OK);
    EXPECT_EQ(out, ex.cipher);
    EXPECT_EQ(finalTag(16), ex.tag);
}

TEST_P(GostlibKdfMgm, EmptyInputAuthenticatesTheZeroLengthBlock)
{
    for (const MgmExample &ex : kExamples) {
        const size_t n = ex.nonce.size();
        // E_K(0^n), from the published example key through ECB.
        zv_crypt_cipher *ecb = nullptr;
        ASSERT_EQ(zv_crypt_cipher_new(holder.ctx, ex.alg, &ecb), ZV_CRYPT_OK);
        zv_crypt_cipher_params p{};
        p.mode = ZV_CRYPT_MODE_ECB;
        ASSERT_EQ(zv_crypt_cipher_encrypt_init(ecb, ex.key.data(), 32, &p), ZV_CRYPT_OK);
        Bytes zero(n, 0), expected(n);
        ASSERT_EQ(zv_crypt_cipher_encrypt(ecb, zero.data(), expected.data(), n), ZV_CRYPT_OK);
        zv_crypt_cipher_encrypt_final(ecb);
        zv_crypt_cipher_free(ecb);

        // With an empty AAD and no text, the final alone must produce a full n-byte tag equal to
        // the ECB result.
        ASSERT_EQ(init(ex, true, ex.nonce, {}), ZV_CRYPT_OK);
        EXPECT_EQ(finalTag(n), expected) << ex.name;
        zv_crypt_cipher_free(c);
        c = nullptr;
    }
}

TEST_P(GostlibKdfMgm, TagLengthsAndMismatch)
{
    const MgmExample &ex = kExamples[0];
    ASSERT_EQ(init(ex, true), ZV_CRYPT_OK);
    run(true, ex.plain, {SIZE_MAX});
    size_t len = 0;
    // A null tag buffer only reports the tag length.
    EXPECT_EQ(zv_crypt_cipher_aead_encrypt_final(c, nullptr, &len), ZV_CRYPT_OK);
    EXPECT_EQ(len, 16u);
    uint8_t tag[20];
    len = 3;
    // A buffer shorter than the tag is refused but still reports 16 through len.
    EXPECT_EQ(zv_crypt_cipher_aead_encrypt_final(c, tag, &len), ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(len, 16u);
    EXPECT_EQ(zv_crypt_cipher_aead_encrypt_final(c, tag, nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
    len = 20; // still usable after the refusals; cut to n
    ASSERT_EQ(zv_crypt_cipher_aead_encrypt_final(c, tag, &len), ZV_CRYPT_OK);
    EXPECT_EQ(len, 16u);
    EXPECT_EQ(Bytes(tag, tag + 16), ex.tag);
    // A successful final ends the operation, so a second final finds nothing initialised.
    EXPECT_EQ(zv_crypt_cipher_aead_encrypt_final(c, tag, &len), ZV_CRYPT_E_NOT_INITIALIZED);

    struct Check {
        const char *what;
        Bytes tag;
        zv_crypt_status expected;
    } checks[] = {
        {"full tag", ex.tag, ZV_CRYPT_OK},
        {"first 4 bytes", Bytes(ex.tag.begin(), ex.tag.begin() + 4), ZV_CRYPT_OK},
        {"last bit changed", concat({Bytes(ex.tag.begin(), ex.tag.end() - 1), {uint8_t(ex.tag.back() ^ 1)}}),
         ZV_CRYPT_E_INVALID_SIGNATURE},
    };
    // A 4-byte prefix of the tag is accepted. One flipped bit in the full tag is a signature
    // error.
    for (const Check &chk : checks) {
        ASSERT_EQ(init(ex, false), ZV_CRYPT_OK);
        run(false, ex.cipher, {SIZE_MAX});
        // Lengths of 3 and of 17 (past n = 16) are refused without ending the operation, since the
        // real check then runs on the same state.
        EXPECT_EQ(zv_crypt_cipher_aead_decrypt_final(c, ex.tag.data(), 3),
                  ZV_CRYPT_E_INVALID_LENGTH);
        EXPECT_EQ(zv_crypt_cipher_aead_decrypt_final(c, ex.tag.data(), 17),
                  ZV_CRYPT_E_INVALID_LENGTH);
        EXPECT_EQ(zv_crypt_cipher_aead_decrypt_final(c, chk.tag.data(), chk.tag.size()),
                  chk.expected)
            << chk.what;
        // Whether the check passes or fails, the final wipes the state, so any further input needs
        // a new init.
        EXPECT_EQ(zv_crypt_cipher_decrypt_inplace(c, tag, 1), ZV_CRYPT_E_NOT_INITIALIZED)
            << "context not wiped after " << chk.what;
    }
}

TEST_P(GostlibKdfMgm, RefusesBadNonceAndForeignModeTags)
{
    const MgmExample &ex = kExamples[1];
    Bytes high = ex.nonce;
    high[0] |= 0x80;
    // A nonce with its top bit set, or one byte short, is refused.
    EXPECT_EQ(init(ex, true, high, ex.aad), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(init(ex, true, Bytes(ex.nonce.begin(), ex.nonce.end() - 1), ex.aad),
              ZV_CRYPT_E_INVALID_ARGUMENT);

    zv_crypt_cipher_params p{};
    p.mode = ZV_CRYPT_MODE_MGM;
    p.iv = ex.nonce.data();
    p.iv_len = ex.nonce.size();
    p.aad = ex.aad.data();
    p.aad_len = UINT64_C(1) << 29; // one byte over Magma's limit
    // c exists here only because the refused init calls above still created it.
    EXPECT_EQ(zv_crypt_cipher_encrypt_init(c, ex.key.data(), 32, &p), ZV_CRYPT_E_INVALID_ARGUMENT);
    p.aad = nullptr;
    p.aad_len = 1;
    EXPECT_EQ(zv_crypt_cipher_encrypt_init(c, ex.key.data(), 32, &p), ZV_CRYPT_E_INVALID_ARGUMENT);

    // Another mode: the tag calls are plain finals.
    p = {};
    p.mode = ZV_CRYPT_MODE_CTR;
    p.rekey = ZV_CRYPT_REKEY_NONE;
    p.iv = ex.nonce.data();
    p.iv_len = 4;
    ASSERT_EQ(zv_crypt_cipher_encrypt_init(c, ex.key.data(), 32, &p), ZV_CRYPT_OK);
    uint8_t tag[8];
    size_t len = 8;
    // Outside MGM a tag buffer is an argument error. Two nulls make the call a plain final, which
    // ends the operation.
    EXPECT_EQ(zv_crypt_cipher_aead_encrypt_final(c, tag, &len), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_cipher_aead_encrypt_final(c, nullptr, nullptr), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_cipher_aead_encrypt_final(c, nullptr, nullptr), ZV_CRYPT_E_NOT_INITIALIZED);
}

TEST_P(GostlibKdfMgm, FieldMultiplicationRoutinesAgree)
{
    // The fixed seed keeps the 200 cases per block size repeatable.
    std::mt19937_64 rng(7);
    for (size_t n : {8u, 16u})
        for (int i = 0; i < 200; i++) {
            uint8_t a[16], b[16], bits[16], fast[16];
            for (size_t j = 0; j < n; j++) {
                a[j] = static_cast<uint8_t>(rng());
                b[j] = static_cast<uint8_t>(rng());
            }
            if (i == 0) // top bits set: both reductions fold twice
                std::fill(a, a + n, 0xFF), std::fill(b, b + n, 0xFF);
            // Reference result from the bitwise routine, compared with the routine chosen by the
            // fixture parameter.
            zv_crypt_mgm_gf_mul(a, b, bits, n, false);
            zv_crypt_mgm_gf_mul(a, b, fast, n, GetParam());
            ASSERT_EQ(Bytes(bits, bits + n), Bytes(fast, fast + n)) << "n " << n << " #" << i;
        }
}

// Test names end in Bitwise or Clmul depending on the parameter.
INSTANTIATE_TEST_SUITE_P(GostlibKdf, GostlibKdfMgm, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Clmul" : "Bitwise"; });

} // namespace
