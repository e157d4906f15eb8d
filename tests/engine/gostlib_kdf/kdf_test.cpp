/*
 * Checks the library's Streebog-based KDFs against a published KDF_TREE example and against HMAC
 * computed by the peer helpers. Every test shares one context built by the fixture. The key, label
 * and seed constants feed both the library calls and the expected values, with label and seed
 * joined by a zero byte. The tree tests read byte windows of the derived stream, and the refusal
 * table fixes which bad arguments give an argument error and which give a length error.
 */
#include <gtest/gtest.h>

#include "peer.h"

using namespace gostlib_kdf_test;

namespace {

const Bytes kKey = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const Bytes kLabel = hex("26bdb878");
const Bytes kSeed = hex("af21434145656378");
// 13 bytes: 4 of label, the zero separator, then 8 of seed. The refusal table below passes 13 as
// this length.
const Bytes kLabelSeed = concat({kLabel, {0x00}, kSeed});

// KDF_TREE_GOSTR3411_2012_256 example, R = 1, L = 512: K1 || K2.
const Bytes kTree = hex("22b6837845c6bef65ea71672b265831086d3c76aebe6dae91cad51d83f79d16b"
                        "074c9330599d7f8d712fca54392f4ddde93751206b3584c8f43f9e6dc51531f9");

class GostlibKdf : public ::testing::Test {
protected:
    CtxHolder holder;
    // Members initialise in declaration order, so holder has already made its context when ctx
    // copies the pointer. Swapping the two lines would read holder before its constructor ran.
    zv_crypt_ctx *ctx = holder.ctx;
};

TEST_F(GostlibKdf, Kdf256MatchesPublishedExample)
{
    Bytes out(32);
    ASSERT_EQ(zv_crypt_kdf_256(ctx, kKey.data(), kKey.size(), kLabelSeed.data(),
                               kLabelSeed.size(), out.data(), out.size()),
              ZV_CRYPT_OK);
    EXPECT_EQ(toHex(out), "a1aa5f7de402d7b3d323f2991c8d4534013137010a83754fd0af6d7cd4922ed9");
    // The output length must be exactly 32. One byte short is a length error, not a truncated key.
    EXPECT_EQ(zv_crypt_kdf_256(ctx, kKey.data(), kKey.size(), kLabelSeed.data(),
                               kLabelSeed.size(), out.data(), 31),
              ZV_CRYPT_E_INVALID_LENGTH);
}

TEST_F(GostlibKdf, KdfTreeGivesAnyWindowOfTheStream)
{
    struct Case {
        size_t offset, len;
    } cases[] = {{0, 64}, {40, 8}, {31, 2}, {63, 1}, {0, 0}};
    for (const Case &c : cases) {
        // The spare byte preset to 0xAA acts as a guard and must survive the call.
        Bytes out(c.len + 1, 0xAA);
        ASSERT_EQ(zv_crypt_kdf_tree(ctx, kKey.data(), kKey.size(), kLabelSeed.data(),
                                    kLabelSeed.size(), 1, 64, c.offset, c.len, out.data()),
                  ZV_CRYPT_OK);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.len),
                  Bytes(kTree.begin() + c.offset, kTree.begin() + c.offset + c.len))
            << "offset " << c.offset;
        EXPECT_EQ(out.back(), 0xAA) << "wrote past out_len";
    }
}

TEST_F(GostlibKdf, KdfTreeCounterAndLengthFieldsAgreeWithPeer)
{
    // r = 2 and L = 800 bits (two bytes, 03 20); blocks 2..4 of the stream.
    const size_t total = 100, offset = 33, len = 60;
    Bytes stream;
    // Rebuilds the stream by hand. Block i is HMAC over a two-byte counter (r = 2), then label and
    // seed, then L. Four blocks give 128 bytes, enough to cover bytes 33 to 92.
    for (uint8_t i = 1; i <= 4; i++) {
        const Bytes block =
            peer::hmacStreebog256(kKey, concat({{0x00, i}, kLabelSeed, {0x03, 0x20}}));
        stream.insert(stream.end(), block.begin(), block.end());
    }
    Bytes out(len);
    ASSERT_EQ(zv_crypt_kdf_tree(ctx, kKey.data(), kKey.size(), kLabelSeed.data(),
                                kLabelSeed.size(), 2, total, offset, len, out.data()),
              ZV_CRYPT_OK);
    EXPECT_EQ(out, Bytes(stream.begin() + offset, stream.begin() + offset + len));
}

TEST_F(GostlibKdf, KdfTreeRefusesBadArguments)
{
    uint8_t out[64];
    const uint8_t *k = kKey.data();
    const uint8_t *l = kLabelSeed.data();
    struct Case {
        const char *what;
        zv_crypt_ctx *ctx;
        const uint8_t *key;
        size_t key_len;
        const uint8_t *label;
        size_t label_len;
        // Counter width in bytes. Both r 0 and r 5 are refused.
        unsigned r;
        size_t total, offset, len;
        uint8_t *out;
        zv_crypt_status expected;
    } cases[] = {
        {"ctx null", nullptr, k, 32, l, 13, 1, 64, 0, 32, out, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"key null", ctx, nullptr, 32, l, 13, 1, 64, 0, 32, out, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"label null", ctx, k, 32, nullptr, 13, 1, 64, 0, 32, out, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"out null", ctx, k, 32, l, 13, 1, 64, 0, 32, nullptr, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"r 0", ctx, k, 32, l, 13, 0, 64, 0, 32, out, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"r 5", ctx, k, 32, l, 13, 5, 64, 0, 32, out, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"empty key", ctx, k, 0, l, 13, 1, 64, 0, 32, out, ZV_CRYPT_E_INVALID_LENGTH},
        {"empty label", ctx, k, 32, l, 0, 1, 64, 0, 32, out, ZV_CRYPT_E_INVALID_LENGTH},
        {"255 blocks + 1", ctx, k, 32, l, 13, 1, 8161, 0, 32, out, ZV_CRYPT_E_INVALID_LENGTH},
        {"255 blocks", ctx, k, 32, l, 13, 1, 8160, 0, 32, out, ZV_CRYPT_OK},
        {"offset past end", ctx, k, 32, l, 13, 1, 64, 65, 0, out, ZV_CRYPT_E_INVALID_LENGTH},
        {"len past total", ctx, k, 32, l, 13, 1, 32, 0, 33, out, ZV_CRYPT_E_INVALID_LENGTH},
        {"window past end", ctx, k, 32, l, 13, 1, 64, 40, 25, out, ZV_CRYPT_E_INVALID_LENGTH},
        {"window overflow", ctx, k, 32, l, 13, 1, 64, SIZE_MAX, 2, out,
         ZV_CRYPT_E_INVALID_LENGTH},
    };
    // The 255-block rows cap total at 255 * 32 = 8160 bytes, because with r = 1 the counter cannot
    // number a 256th block. In the overflow row, offset + len wraps to 1, which a check of the
    // plain sum would let through.
    for (const Case &c : cases)
        EXPECT_EQ(zv_crypt_kdf_tree(c.ctx, c.key, c.key_len, c.label, c.label_len, c.r, c.total,
                                    c.offset, c.len, c.out),
                  c.expected)
            << c.what;
}

TEST_F(GostlibKdf, Kek2012IsKdf256WithItsLabelAndTheUkm)
{
    // The UKM is either 8 bytes or two copies of them. The library rewrites the key in place, and
    // the result must match KDF_256 with the fixed label and the whole UKM as seed.
    for (size_t ukm_len : {8u, 16u}) {
        const Bytes ukm(kSeed.begin(), kSeed.begin() + 8);
        Bytes fullUkm = concat({ukm, ukm});
        fullUkm.resize(ukm_len);
        Bytes key = kKey;
        ASSERT_EQ(zv_crypt_kek_2012(ctx, key.data(), key.size(), fullUkm.data(), ukm_len),
                  ZV_CRYPT_OK);
        EXPECT_EQ(key, peer::kdf256(kKey, kLabel, fullUkm)) << "ukm_len " << ukm_len;
    }
    Bytes key = kKey;
    uint8_t ukm[17] = {};
    // UKMs of 7 or 17 bytes and a 31-byte key are length errors, and a null key is an argument
    // error. None of these refusals may touch the key buffer.
    EXPECT_EQ(zv_crypt_kek_2012(ctx, key.data(), 32, ukm, 7), ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(zv_crypt_kek_2012(ctx, key.data(), 32, ukm, 17), ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(zv_crypt_kek_2012(ctx, key.data(), 31, ukm, 8), ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(zv_crypt_kek_2012(ctx, nullptr, 32, ukm, 8), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(key, kKey) << "a refused call changed the key";
}

} // namespace
