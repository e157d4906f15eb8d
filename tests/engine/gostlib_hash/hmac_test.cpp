// HMAC over the GOST hashes against the published examples and nettle.
#include <gtest/gtest.h>
#include <nettle/hmac.h>

#include "engine/gostlib/zv_crypt_hash.h"
#include "engine/gostlib/zv_crypt_mac.h"
#include "test_util.h"

using namespace gostlib_hash_test;

namespace {

// Lets `std::unique_ptr` release HMAC objects through the library's free call.
struct HmacDeleter {
    void operator()(zv_crypt_hmac *h) const { zv_crypt_hmac_free(h); }
};
using HmacPtr = std::unique_ptr<zv_crypt_hmac, HmacDeleter>;

// The new object is not keyed; `Hmac` keys it before use.
HmacPtr NewHmac(zv_crypt_ctx *ctx, uint32_t kind)
{
    zv_crypt_hmac *h = nullptr;
    EXPECT_EQ(zv_crypt_hmac_new(ctx, kind, &h), ZV_CRYPT_OK);
    return HmacPtr(h);
}

Bytes Final(zv_crypt_hmac *h)
{
    // 64 bytes is the largest tag, and the buffer is cut to the length `final` reports.
    Bytes out(64);
    size_t len = out.size();
    EXPECT_EQ(zv_crypt_hmac_final(h, out.data(), &len), ZV_CRYPT_OK);
    out.resize(len);
    return out;
}

// Keying, feeding and finishing in one call. A successful final unkeys the object, so each call
// starts over from `init`, and one object can serve many keys.
Bytes Hmac(zv_crypt_hmac *h, const Bytes &key, const Bytes &msg)
{
    EXPECT_EQ(zv_crypt_hmac_init(h, key.data(), key.size()), ZV_CRYPT_OK);
    zv_crypt_hmac_update(h, msg.data(), msg.size());
    return Final(h);
}

// The kind-to-Nettle mapping matches `NettleDigest`. Any kind other than the three named cases
// falls through to Streebog-512.
Bytes NettleHmac(uint32_t kind, const Bytes &key, const Bytes &msg)
{
    Bytes out(zv_crypt_hash_size(kind));
    switch (kind) {
    case ZV_CRYPT_HASH_GOST94: {
        hmac_gosthash94cp_ctx c;
        hmac_gosthash94cp_set_key(&c, key.size(), key.data());
        hmac_gosthash94cp_update(&c, msg.size(), msg.data());
        hmac_gosthash94cp_digest(&c, out.size(), out.data());
        break;
    }
    case ZV_CRYPT_HASH_GOST94_TEST: {
        hmac_gosthash94_ctx c;
        hmac_gosthash94_set_key(&c, key.size(), key.data());
        hmac_gosthash94_update(&c, msg.size(), msg.data());
        hmac_gosthash94_digest(&c, out.size(), out.data());
        break;
    }
    case ZV_CRYPT_HASH_STREEBOG256: {
        hmac_streebog256_ctx c;
        hmac_streebog256_set_key(&c, key.size(), key.data());
        hmac_streebog256_update(&c, msg.size(), msg.data());
        hmac_streebog256_digest(&c, out.size(), out.data());
        break;
    }
    default: {
        hmac_streebog512_ctx c;
        hmac_streebog512_set_key(&c, key.size(), key.data());
        hmac_streebog512_update(&c, msg.size(), msg.data());
        hmac_streebog512_digest(&c, out.size(), out.data());
        break;
    }
    }
    return out;
}

TEST(GostlibHashHmac, PublishedExamples)
{
    // A 32-byte key and a 16-byte message. Both tags are compared as printed, without reversing.
    Bytes key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    Bytes msg = FromHex("0126bdb87800af214341456563780100");
    CtxPtr ctx = MakeCtx({});
    HmacPtr h256 = NewHmac(ctx.get(), ZV_CRYPT_HASH_STREEBOG256);
    EXPECT_EQ(ToHex(Hmac(h256.get(), key, msg)),
              "a1aa5f7de402d7b3d323f2991c8d4534013137010a83754fd0af6d7cd4922ed9");
    HmacPtr h512 = NewHmac(ctx.get(), ZV_CRYPT_HASH_STREEBOG512);
    EXPECT_EQ(ToHex(Hmac(h512.get(), key, msg)),
              "a59bab22ecae19c65fbde6e5f4e9f5d8549d31f037f9df9b905500e171923a77"
              "3d5f1530f2ed7e964cb2eedc29e9ad2f3afe93b2814f79f5000ffc0366c251e6");
}

// Keys at and around each kind's block size (32 for GOST R 34.11-94, 64 for
// Streebog): longer keys are hashed first. One object serves every key.
TEST(GostlibHashHmac, MatchesNettleAroundTheBlockSize)
{
    // 32 and 33 sit at the GOST 94 block size, 64 and 65 at the Streebog block size, and 100 is
    // longer than both.
    const size_t key_lengths[] = {1, 32, 33, 64, 65, 100};
    CtxPtr ctx = MakeCtx({});
    Bytes msg = Pattern(200);
    for (uint32_t kind = 0; kind <= 3; kind++) {
        // One object per kind is re-keyed for every key length, which also checks that `init`
        // fully replaces the previous key.
        HmacPtr h = NewHmac(ctx.get(), kind);
        EXPECT_EQ(zv_crypt_hmac_kind(h.get()), kind);
        for (size_t key_len : key_lengths) {
            Bytes key = Pattern(key_len, 42);
            EXPECT_EQ(ToHex(Hmac(h.get(), key, msg)), ToHex(NettleHmac(kind, key, msg)))
                << "kind " << kind << " key length " << key_len;
        }
    }
}

TEST(GostlibHashHmac, KeyingAndLengthRules)
{
    CtxPtr ctx = MakeCtx({});
    Bytes key = Pattern(20), msg = Pattern(70);
    // The expected tag covers the whole 70-byte message, although the first update below happens
    // before keying.
    Bytes expected = NettleHmac(ZV_CRYPT_HASH_STREEBOG256, key, msg);
    zv_crypt_hmac *raw = nullptr;
    EXPECT_EQ(zv_crypt_hmac_new(nullptr, 1, &raw), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_hmac_new(ctx.get(), 1, nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_hmac_new(ctx.get(), 7, &raw), ZV_CRYPT_E_BAD_ALG);
    EXPECT_EQ(zv_crypt_hmac_kind(nullptr), 0u);
    zv_crypt_hmac_free(nullptr);

    HmacPtr h = NewHmac(ctx.get(), ZV_CRYPT_HASH_STREEBOG256);
    Bytes out(32);
    size_t len = out.size();
    // Before init: data is ignored and final refuses.
    zv_crypt_hmac_update(h.get(), msg.data(), msg.size());
    EXPECT_EQ(zv_crypt_hmac_final(h.get(), out.data(), &len), ZV_CRYPT_E_NOT_INITIALIZED);
    EXPECT_EQ(zv_crypt_hmac_init(h.get(), nullptr, 1), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_hmac_init(nullptr, key.data(), 1), ZV_CRYPT_E_INVALID_ARGUMENT);
    // An empty key is refused with a length error, not accepted.
    EXPECT_EQ(zv_crypt_hmac_init(h.get(), key.data(), 0), ZV_CRYPT_E_INVALID_LENGTH);

    ASSERT_EQ(zv_crypt_hmac_init(h.get(), key.data(), key.size()), ZV_CRYPT_OK);
    zv_crypt_hmac_update(h.get(), msg.data(), 30);
    // A null output with `len` 0 is a size query and reports 32 for Streebog-256.
    len = 0;
    EXPECT_EQ(zv_crypt_hmac_final(h.get(), nullptr, &len), ZV_CRYPT_OK);
    EXPECT_EQ(len, 32u);
    // A one-byte-short buffer is refused, and `len` is raised to 32.
    len = 31;
    EXPECT_EQ(zv_crypt_hmac_final(h.get(), out.data(), &len), ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(len, 32u);
    EXPECT_EQ(zv_crypt_hmac_final(h.get(), out.data(), nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);

    // The refused finals kept the object keyed and the message whole.
    zv_crypt_hmac_update(h.get(), msg.data() + 30, msg.size() - 30);
    EXPECT_EQ(Final(h.get()), expected);
    // A successful final unkeys.
    EXPECT_EQ(zv_crypt_hmac_final(h.get(), out.data(), &len), ZV_CRYPT_E_NOT_INITIALIZED);
}

TEST(GostlibHashHmac, CopiesAreIndependent)
{
    CtxPtr ctx = MakeCtx({});
    Bytes key = Pattern(40), a = Pattern(100, 1), b = Pattern(100, 2);
    // The key is 40 bytes long, and 50 bytes of `a` are fed before the copy is taken.
    HmacPtr h = NewHmac(ctx.get(), ZV_CRYPT_HASH_STREEBOG512);
    ASSERT_EQ(zv_crypt_hmac_init(h.get(), key.data(), key.size()), ZV_CRYPT_OK);
    zv_crypt_hmac_update(h.get(), a.data(), 50);

    zv_crypt_hmac *self = h.get();
    EXPECT_EQ(zv_crypt_hmac_copy(h.get(), &self), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_hmac_copy(nullptr, &self), ZV_CRYPT_E_INVALID_ARGUMENT);
    zv_crypt_hmac *raw = nullptr;
    ASSERT_EQ(zv_crypt_hmac_copy(h.get(), &raw), ZV_CRYPT_OK);
    HmacPtr copy(raw);

    // The copy's expected message is the first 50 bytes of `a` followed by the last 50 bytes of
    // `b`.
    Bytes mixed(a.begin(), a.begin() + 50);
    mixed.insert(mixed.end(), b.begin() + 50, b.end());
    zv_crypt_hmac_update(h.get(), a.data() + 50, 50);
    zv_crypt_hmac_update(copy.get(), b.data() + 50, 50);
    EXPECT_EQ(Final(h.get()), NettleHmac(ZV_CRYPT_HASH_STREEBOG512, key, a));
    EXPECT_EQ(Final(copy.get()), NettleHmac(ZV_CRYPT_HASH_STREEBOG512, key, mixed));
}

}  // namespace
