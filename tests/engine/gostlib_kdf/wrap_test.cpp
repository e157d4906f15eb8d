/*
 * Tests GOST 28147-89 key wrap and unwrap, CryptoPro KEK diversification and wrap, and
 * KExp15/KImp15 export and import for Magma and Kuznyechik, comparing the library with results the
 * peer helpers compute independently. Each test gets a fresh context through CtxHolder. A wrapped
 * key carries a 32-byte encrypted key, a 4-byte IMIT, and the UKM with its length. Tests flip
 * single bits in these to check that unwrap refuses them and zeroes its output. Further cases
 * check algorithm ids, lengths and null pointers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "peer.h"

using namespace gostlib_kdf_test;

namespace {

const Bytes kKek = hex("8899aabbccddeeff0011223344556677fedcba98765432100123456789abcdef");
const Bytes kCek = hex("0123456789abcdef0f1e2d3c4b5a69788796a5b4c3d2e1f0fedcba9876543210");
// Sixteen bytes: the plain wrap accepts 8 to 16 UKM bytes, while CryptoPro diversification and
// wrap take exactly 8, so those tests slice off the first eight.
const Bytes kUkm16 = hex("1a2b3c4d5e6f70819a8b7c6d5e4f3021");
const uint32_t kGost89Algs[] = {ZV_CRYPT_ALG_GOST89_Z, ZV_CRYPT_ALG_GOST89_A,
                                ZV_CRYPT_ALG_GOST89_B, ZV_CRYPT_ALG_GOST89_C,
                                ZV_CRYPT_ALG_GOST89_D};

class GostlibKdfWrap : public ::testing::Test {
protected:
    CtxHolder holder;
    // holder is declared before ctx, so its context exists when ctx is initialised from it.
    zv_crypt_ctx *ctx = holder.ctx;
};

Bytes keyOf(const zv_crypt_wrapped_key &w)
{
    return Bytes(w.key, w.key + 32);
}

// RFC 4357 KEK diversification computed with the peer's CFB.
Bytes diversifyByPeer(uint32_t alg, Bytes kek, const Bytes &ukm)
{
    // Makes one round per UKM byte. In round i, bit j of ukm[i] decides whether 32-bit word j of
    // the current KEK is added to s1 or to s2, wrapping modulo 2^32. For example, ukm[i] = 0x01
    // gives s1 = word 0 and s2 = words 1 to 7.
    for (int i = 0; i < 8; i++) {
        uint32_t s1 = 0, s2 = 0;
        for (int j = 0; j < 8; j++) {
            uint32_t k;
            std::memcpy(&k, kek.data() + 4 * j, 4); // little-endian host
            ((ukm[i] >> j) & 1 ? s1 : s2) += k;
        }
        Bytes iv(8);
        std::memcpy(iv.data(), &s1, 4);
        std::memcpy(iv.data() + 4, &s2, 4);
        // The previous KEK is both the key and the plaintext, with s1 then s2 as the IV, so each
        // round depends on all earlier ones. Only ukm[0] to ukm[7] are read.
        kek = peer::gost89Cfb(alg, kek, iv, kek);
    }
    return kek;
}

TEST_F(GostlibKdfWrap, Gost89WrapIsEcbAndImitOfTheContentKey)
{
    for (uint32_t alg : kGost89Algs) {
        zv_crypt_wrapped_key w{};
        ASSERT_EQ(zv_crypt_gost89_wrap(ctx, alg, kKek.data(), 32, kCek.data(), 32, kUkm16.data(),
                                       16, &w),
                  ZV_CRYPT_OK);
        // The wrapped key must equal plain ECB of the content key under the KEK, for each of the
        // five S-box variants.
        EXPECT_EQ(keyOf(w), peer::gost89Ecb(alg, kKek, kCek)) << "alg " << alg;
        EXPECT_EQ(w.ukm_len, 16u);
        EXPECT_EQ(Bytes(w.ukm, w.ukm + 16), kUkm16);
        // The IMIT is checked for Z only, because the peer offers IMIT with the Z S-boxes alone.
        if (alg == ZV_CRYPT_ALG_GOST89_Z) {
            // IMIT with IV u equals IMIT with a zero IV of the text whose
            // first block is XORed with u.
            Bytes shifted = kCek;
            for (int i = 0; i < 8; i++)
                shifted[i] ^= kUkm16[i];
            const Bytes imit = peer::imitZ(kKek, shifted);
            // Only four IMIT bytes are stored in the wrapped key, so only the first four of the
            // peer's are compared.
            EXPECT_EQ(Bytes(w.imit, w.imit + 4), Bytes(imit.begin(), imit.begin() + 4));
        }
    }
}

TEST_F(GostlibKdfWrap, UnwrapRefusesAnyChangedBitAndZeroesTheOutput)
{
    zv_crypt_wrapped_key w{};
    // An 8-byte UKM here, so the flips below touch every byte that enters the IMIT.
    ASSERT_EQ(zv_crypt_gost89_wrap(ctx, ZV_CRYPT_ALG_GOST89_A, kKek.data(), 32, kCek.data(), 32,
                                   kUkm16.data(), 8, &w),
              ZV_CRYPT_OK);
    Bytes out(32);
    ASSERT_EQ(zv_crypt_gost89_unwrap(ctx, ZV_CRYPT_ALG_GOST89_A, kKek.data(), 32, &w,
                                     out.data(), 32),
              ZV_CRYPT_OK);
    EXPECT_EQ(out, kCek);

    struct Flip {
        const char *what;
        uint8_t *byte;
        uint8_t bit;
    };
    zv_crypt_wrapped_key bad = w;
    // The pointers refer to bad itself, so resetting bad = w before each flip clears the previous
    // one and the pointers stay valid.
    const Flip flips[] = {{"key byte 0", &bad.key[0], 0x01}, {"key byte 31", &bad.key[31], 0x80},
                          {"imit byte 0", &bad.imit[0], 0x10}, {"imit byte 3", &bad.imit[3], 0x01},
                          {"ukm byte 7", &bad.ukm[7], 0x02}};
    for (const Flip &f : flips) {
        bad = w;
        *f.byte ^= f.bit;
        // Pre-filled with 0xAA so the check below can show that a refused unwrap overwrites the
        // output with zeroes.
        Bytes got(32, 0xAA);
        EXPECT_EQ(zv_crypt_gost89_unwrap(ctx, ZV_CRYPT_ALG_GOST89_A, kKek.data(), 32, &bad,
                                         got.data(), 32),
                  ZV_CRYPT_E_INVALID_KEY)
            << f.what;
        EXPECT_EQ(got, Bytes(32, 0)) << f.what;
    }
    // Bytes of the UKM past the first eight do not enter the IMIT.
    bad = w;
    // Raising ukm_len to 16 and changing byte 12 still unwraps, because only the first eight UKM
    // bytes enter the IMIT.
    bad.ukm_len = 16;
    bad.ukm[12] ^= 0xFF;
    EXPECT_EQ(zv_crypt_gost89_unwrap(ctx, ZV_CRYPT_ALG_GOST89_A, kKek.data(), 32, &bad,
                                     out.data(), 32),
              ZV_CRYPT_OK);
}

TEST_F(GostlibKdfWrap, Gost89WrapRefusesBadArguments)
{
    zv_crypt_wrapped_key w{};
    const uint8_t *k = kKek.data(), *c = kCek.data(), *u = kUkm16.data();
    struct Case {
        const char *what;
        uint32_t alg;
        size_t kek_len, cek_len, ukm_len;
        zv_crypt_status expected;
    } cases[] = {
        {"magma", ZV_CRYPT_ALG_MAGMA, 32, 32, 8, ZV_CRYPT_E_BAD_ALG},
        {"kek 31", ZV_CRYPT_ALG_GOST89_Z, 31, 32, 8, ZV_CRYPT_E_INVALID_LENGTH},
        {"cek 16", ZV_CRYPT_ALG_GOST89_Z, 32, 16, 8, ZV_CRYPT_E_INVALID_LENGTH},
        {"ukm 7", ZV_CRYPT_ALG_GOST89_Z, 32, 32, 7, ZV_CRYPT_E_INVALID_LENGTH},
        {"ukm 17", ZV_CRYPT_ALG_GOST89_Z, 32, 32, 17, ZV_CRYPT_E_INVALID_LENGTH},
    };
    // Magma is not one of the five 28147-89 S-box ids, so it is refused as an algorithm. The KEK
    // and content key must be exactly 32 bytes, and the UKM between 8 and 16.
    for (const Case &cs : cases)
        EXPECT_EQ(zv_crypt_gost89_wrap(ctx, cs.alg, k, cs.kek_len, c, cs.cek_len, u, cs.ukm_len,
                                       &w),
                  cs.expected)
            << cs.what;
    EXPECT_EQ(zv_crypt_gost89_wrap(ctx, ZV_CRYPT_ALG_GOST89_Z, k, 32, c, 32, u, 8, nullptr),
              ZV_CRYPT_E_INVALID_ARGUMENT);
    ASSERT_EQ(zv_crypt_gost89_wrap(ctx, ZV_CRYPT_ALG_GOST89_Z, k, 32, c, 32, u, 8, &w),
              ZV_CRYPT_OK);
    uint8_t out[32];
    EXPECT_EQ(zv_crypt_gost89_unwrap(ctx, ZV_CRYPT_ALG_GOST89_Z, k, 32, &w, out, 31),
              ZV_CRYPT_E_INVALID_LENGTH);
    // Unwrap checks the UKM length held in the structure too, not only the lengths passed in.
    w.ukm_len = 17;
    EXPECT_EQ(zv_crypt_gost89_unwrap(ctx, ZV_CRYPT_ALG_GOST89_Z, k, 32, &w, out, 32),
              ZV_CRYPT_E_INVALID_LENGTH);
}

TEST_F(GostlibKdfWrap, CryptoProDiversificationAgreesWithPeerCfb)
{
    const Bytes ukm(kUkm16.begin(), kUkm16.begin() + 8);
    for (uint32_t alg : {ZV_CRYPT_ALG_GOST89_A, ZV_CRYPT_ALG_GOST89_Z}) {
        Bytes kek = kKek;
        // Diversification overwrites the 32-byte KEK in place.
        ASSERT_EQ(zv_crypt_cryptopro_diversify(ctx, alg, kek.data(), 32, ukm.data(), 8),
                  ZV_CRYPT_OK);
        EXPECT_EQ(kek, diversifyByPeer(alg, kKek, ukm)) << "alg " << alg;
    }
    Bytes kek = kKek;
    EXPECT_EQ(zv_crypt_cryptopro_diversify(ctx, ZV_CRYPT_ALG_KUZNYECHIK, kek.data(), 32,
                                           ukm.data(), 8),
              ZV_CRYPT_E_BAD_ALG);
    EXPECT_EQ(zv_crypt_cryptopro_diversify(ctx, ZV_CRYPT_ALG_GOST89_A, kek.data(), 32,
                                           ukm.data(), 16),
              ZV_CRYPT_E_INVALID_LENGTH);
    // Neither refused call changed the buffer.
    EXPECT_EQ(kek, kKek);
}

TEST_F(GostlibKdfWrap, CryptoProWrapUsesTheDiversifiedKek)
{
    const Bytes ukm(kUkm16.begin(), kUkm16.begin() + 8);
    zv_crypt_wrapped_key w{};
    ASSERT_EQ(zv_crypt_cryptopro_wrap(ctx, ZV_CRYPT_ALG_GOST89_A, kKek.data(), 32, kCek.data(),
                                      32, ukm.data(), 8, &w),
              ZV_CRYPT_OK);
    // Unwrap is given the original KEK below and must diversify it again with the UKM stored in w.
    const Bytes kek2 = diversifyByPeer(ZV_CRYPT_ALG_GOST89_A, kKek, ukm);
    EXPECT_EQ(keyOf(w), peer::gost89Ecb(ZV_CRYPT_ALG_GOST89_A, kek2, kCek));

    Bytes out(32);
    ASSERT_EQ(zv_crypt_cryptopro_unwrap(ctx, ZV_CRYPT_ALG_GOST89_A, kKek.data(), 32, &w,
                                        out.data(), 32),
              ZV_CRYPT_OK);
    EXPECT_EQ(out, kCek);
    w.imit[2] ^= 0x40;
    EXPECT_EQ(zv_crypt_cryptopro_unwrap(ctx, ZV_CRYPT_ALG_GOST89_A, kKek.data(), 32, &w,
                                        out.data(), 32),
              ZV_CRYPT_E_INVALID_KEY);
    // As with the plain unwrap, a refused IMIT leaves zeroes in the output.
    EXPECT_EQ(out, Bytes(32, 0));

    // The plain wrap takes a 16-byte UKM, the CryptoPro wrap does not.
    EXPECT_EQ(zv_crypt_cryptopro_wrap(ctx, ZV_CRYPT_ALG_GOST89_A, kKek.data(), 32, kCek.data(),
                                      32, kUkm16.data(), 16, &w),
              ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(zv_crypt_gost89_wrap(ctx, ZV_CRYPT_ALG_GOST89_A, kKek.data(), 32, kCek.data(), 32,
                                   kUkm16.data(), 16, &w),
              ZV_CRYPT_OK);
}

// KExp15 examples: export key, MAC key, encryption key, then per algorithm IV
// and export (cross-checked with the peer's OMAC and CTR below).
const Bytes kExpKey = hex("8899aabbccddeeff0011223344556677fedcba98765432100123456789abcdef");
const Bytes kExpMac = hex("08090a0b0c0d0e0f0001020304050607101112131415161718191a1b1c1d1e1f");
const Bytes kExpEnc = hex("202122232425262728292a2b2c2d2e2f38393a3b3c3d3e3f3031323334353637");

// The IV is half a block: 4 bytes for Magma and 8 for Kuznyechik. The export is the key followed
// by the MAC, 40 bytes for Magma and 48 for Kuznyechik here.
struct Kexp15Case {
    uint32_t alg;
    const char *iv;
    const char *exported;
};
const Kexp15Case kKexp15Cases[] = {
    {ZV_CRYPT_ALG_MAGMA, "67bed654",
     "cfd5a12d5b81b6e1e99c916d07900c6ac12703fb3abded55567bf3742c899c755dafe7b42e3a8bd9"},
    {ZV_CRYPT_ALG_KUZNYECHIK, "0909472dd9f26be8",
     "e36184e84e8d736ff36cc2e5ae065dc656b23c20f549b02fdff88e1f3f30d8c29a53f3ca554dbad80de152b9"
     "a4625b32"},
};

TEST_F(GostlibKdfWrap, Kexp15MatchesExamplesAndPeer)
{
    for (const Kexp15Case &c : kKexp15Cases) {
        const Bytes iv = hex(c.iv);
        const Bytes expected = hex(c.exported);
        // The peer's formula: CTR under the encryption key and IV over key || OMAC(MAC key, IV ||
        // key). Checking it against the example first separates a wrong example from a wrong
        // library.
        const Bytes byPeer = peer::ctr(
            c.alg, kExpEnc, iv, concat({kExpKey, peer::omac(c.alg, kExpMac, concat({iv, kExpKey}))}));
        ASSERT_EQ(byPeer, expected) << "peer disagrees with the example, alg " << c.alg;

        size_t len = 0;
        // A null output only reports the needed size through len.
        ASSERT_EQ(zv_crypt_kexp15(ctx, c.alg, kExpMac.data(), 32, kExpEnc.data(), 32,
                                  kExpKey.data(), 32, iv.data(), iv.size(), nullptr, &len),
                  ZV_CRYPT_OK);
        EXPECT_EQ(len, expected.size());
        Bytes out(len);
        // A buffer one byte short must be refused, not filled partly.
        len = out.size() - 1;
        EXPECT_EQ(zv_crypt_kexp15(ctx, c.alg, kExpMac.data(), 32, kExpEnc.data(), 32,
                                  kExpKey.data(), 32, iv.data(), iv.size(), out.data(), &len),
                  ZV_CRYPT_E_INVALID_LENGTH);
        len = out.size();
        ASSERT_EQ(zv_crypt_kexp15(ctx, c.alg, kExpMac.data(), 32, kExpEnc.data(), 32,
                                  kExpKey.data(), 32, iv.data(), iv.size(), out.data(), &len),
                  ZV_CRYPT_OK);
        EXPECT_EQ(out, expected) << "alg " << c.alg;
    }
}

TEST_F(GostlibKdfWrap, Kimp15ReturnsTheKeyOnlyWhenTheMacHolds)
{
    for (const Kexp15Case &c : kKexp15Cases) {
        const Bytes iv = hex(c.iv);
        const Bytes in = hex(c.exported);
        Bytes key(32);
        ASSERT_EQ(zv_crypt_kimp15(ctx, c.alg, kExpMac.data(), 32, kExpEnc.data(), 32, in.data(),
                                  in.size(), iv.data(), iv.size(), key.data(), 32),
                  ZV_CRYPT_OK);
        EXPECT_EQ(key, kExpKey);

        Bytes otherMac = kExpMac;
        otherMac[5] ^= 1;
        // Unlike the 28147-89 unwrap, a refused import leaves the output as it was: still 0xAA.
        Bytes untouched(32, 0xAA);
        EXPECT_EQ(zv_crypt_kimp15(ctx, c.alg, otherMac.data(), 32, kExpEnc.data(), 32,
                                  in.data(), in.size(), iv.data(), iv.size(), untouched.data(),
                                  32),
                  ZV_CRYPT_E_INVALID_KEY);
        EXPECT_EQ(untouched, Bytes(32, 0xAA));
        Bytes changed = in;
        // The last byte lies in the MAC, so only the MAC check can refuse this.
        changed.back() ^= 0x80;
        EXPECT_EQ(zv_crypt_kimp15(ctx, c.alg, kExpMac.data(), 32, kExpEnc.data(), 32,
                                  changed.data(), changed.size(), iv.data(), iv.size(),
                                  key.data(), 32),
                  ZV_CRYPT_E_INVALID_KEY);
        // The input must be exactly key plus MAC, and the IV exactly half a block.
        EXPECT_EQ(zv_crypt_kimp15(ctx, c.alg, kExpMac.data(), 32, kExpEnc.data(), 32, in.data(),
                                  in.size() - 1, iv.data(), iv.size(), key.data(), 32),
                  ZV_CRYPT_E_INVALID_LENGTH);
        EXPECT_EQ(zv_crypt_kimp15(ctx, c.alg, kExpMac.data(), 32, kExpEnc.data(), 32, in.data(),
                                  in.size(), iv.data(), iv.size() + 1, key.data(), 32),
                  ZV_CRYPT_E_INVALID_LENGTH);
    }
    uint8_t buf[48] = {};
    size_t len = sizeof buf;
    // buf stands in for both the IV and the output; the GOST 28147-89 id is refused as an
    // algorithm.
    EXPECT_EQ(zv_crypt_kexp15(ctx, ZV_CRYPT_ALG_GOST89_A, kExpMac.data(), 32, kExpEnc.data(), 32,
                              kExpKey.data(), 32, buf, 4, buf, &len),
              ZV_CRYPT_E_BAD_ALG);
}

} // namespace
