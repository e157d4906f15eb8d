// Key objects: creation, loading with and without the check, reading back,
// generation, and the refusals of each.
#include <gtest/gtest.h>

#include "ec_test_util.h"

namespace gostlib_ec_test {
namespace {

TEST(GostlibEcKeyNew, RefusesBadArguments)
{
    TestCtx tc;
    zv_crypt_ec_key *k = nullptr;
    // Type 1 is the key type these tests create; type 2 is refused as a bad algorithm and curve id
    // 46 as an unknown parameter set.
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT, zv_crypt_ec_key_new(nullptr, 1, ZV_CRYPT_CURVE_CRYPTOPRO_A, &k));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT, zv_crypt_ec_key_new(&tc.ctx, 1, ZV_CRYPT_CURVE_CRYPTOPRO_A, nullptr));
    EXPECT_EQ(ZV_CRYPT_E_BAD_ALG, zv_crypt_ec_key_new(&tc.ctx, 2, ZV_CRYPT_CURVE_CRYPTOPRO_A, &k));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_PARAMSET, zv_crypt_ec_key_new(&tc.ctx, 1, 46, &k));
    // None of the refused calls writes to k.
    EXPECT_EQ(nullptr, k);

    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_new(&tc.ctx, 1, ZV_CRYPT_CURVE_TC26_512_C, &k));
    EXPECT_EQ(1u, zv_crypt_ec_key_type(k));
    EXPECT_EQ(ZV_CRYPT_CURVE_TC26_512_C, zv_crypt_ec_key_curve(k));
    // A null key reports curve 0, and freeing a null key is accepted.
    EXPECT_EQ(0u, zv_crypt_ec_key_curve(nullptr));
    zv_crypt_ec_key_free(k);
    zv_crypt_ec_key_free(nullptr);
}

// A generated CryptoPro A key pair to load in different ways.
class GostlibEcKeySet : public ::testing::Test {
protected:
    TestCtx tc;
    Bytes d, pub;
    // CryptoPro A constants as little-endian 32-byte strings; neg_gy is used as the y of -G, so
    // (gx, neg_gy) is -G.
    const Bytes q = LeFromHex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6C611070995AD10045841B09B761B893", 32);
    const Bytes p = LeFromHex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD97", 32);
    const Bytes gx = LeFromHex("1", 32);
    const Bytes gy = LeFromHex("8D91E471E0989CDA27DF505A453F2B7635294F2DDF23E3B122ACC99C9E9F1E14", 32);
    const Bytes neg_gy = LeFromHex("726E1B8E1F676325D820AFA5BAC0D489CAD6B0D220DC1C4EDD5336636160DF83", 32);

    void SetUp() override
    {
        // SetUp generates one key pair; d and pub keep its private scalar and its 64-byte public
        // key, x then y, for the tests to reload.
        KeyPtr k = NewKey(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A);
        ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_generate(k.get()));
        d.resize(32);
        size_t len = d.size();
        ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_get_private(k.get(), d.data(), &len));
        pub = PublicOf(k.get());
    }
    zv_crypt_status Set(const Bytes *pub_in, const Bytes *priv_in, int check)
    {
        // Each call loads into a fresh key, so one case's result never depends on an earlier one;
        // a missing input is passed as a null pointer with length 0.
        KeyPtr k = NewKey(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A);
        return zv_crypt_ec_key_set(k.get(), pub_in ? pub_in->data() : nullptr, pub_in ? pub_in->size() : 0,
                                   priv_in ? priv_in->data() : nullptr, priv_in ? priv_in->size() : 0, check);
    }
};

TEST_F(GostlibEcKeySet, CheckRefusesInvalidKeys)
{
    Bytes off_curve = pub;
    // Byte 40 lies in the y half (bytes 32 to 63), so flipping its low bit changes y by 2^64 and
    // the point no longer satisfies the curve equation.
    off_curve[40] ^= 1;
    KeyPtr other = NewKey(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A);
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_generate(other.get()));
    const Bytes other_pub = PublicOf(other.get());
    // G and -G are refused as public keys, and so is x = p, which is not below the field prime.
    const Bytes g = Concat(gx, gy), minus_g = Concat(gx, neg_gy), x_is_p = Concat(p, gy);
    const Bytes zero(32, 0);

    // Each case holds the status expected with the check on and with it off; with check 0 every
    // case here is accepted, including d = q, d = 0 and mismatched pairs.
    const struct {
        const char *what;
        const Bytes *pub;
        const Bytes *priv;
        zv_crypt_status checked;
        zv_crypt_status unchecked;
    } cases[] = {
        {"valid public key", &pub, nullptr, ZV_CRYPT_OK, ZV_CRYPT_OK},
        {"valid pair", &pub, &d, ZV_CRYPT_OK, ZV_CRYPT_OK},
        {"off the curve", &off_curve, nullptr, ZV_CRYPT_E_INVALID_KEY, ZV_CRYPT_OK},
        {"G", &g, nullptr, ZV_CRYPT_E_INVALID_KEY, ZV_CRYPT_OK},
        {"-G", &minus_g, nullptr, ZV_CRYPT_E_INVALID_KEY, ZV_CRYPT_OK},
        {"x = p", &x_is_p, nullptr, ZV_CRYPT_E_INVALID_KEY, ZV_CRYPT_OK},
        {"d = q", nullptr, &q, ZV_CRYPT_E_INVALID_KEY, ZV_CRYPT_OK},
        {"d = 0", nullptr, &zero, ZV_CRYPT_E_INVALID_KEY, ZV_CRYPT_OK},
        {"pair that does not match", &other_pub, &d, ZV_CRYPT_E_INVALID_KEY, ZV_CRYPT_OK},
        {"pair with an invalid point", &off_curve, &d, ZV_CRYPT_E_INVALID_KEY, ZV_CRYPT_OK},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.checked, Set(c.pub, c.priv, 1)) << c.what;
        EXPECT_EQ(c.unchecked, Set(c.pub, c.priv, 0)) << c.what;
    }
}

TEST_F(GostlibEcKeySet, RefusesBadArgumentsAndLengths)
{
    KeyPtr k = NewKey(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A);
    // The refusals are a null key, neither half given, a null pointer with a nonzero length, a
    // 63-byte public key and a 31-byte private key, each one short of 64 and 32.
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT, zv_crypt_ec_key_set(nullptr, pub.data(), 64, nullptr, 0, 1));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT, zv_crypt_ec_key_set(k.get(), nullptr, 0, nullptr, 0, 1));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT, zv_crypt_ec_key_set(k.get(), nullptr, 64, d.data(), 32, 1));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT, zv_crypt_ec_key_set(k.get(), pub.data(), 64, nullptr, 32, 1));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_LENGTH, zv_crypt_ec_key_set(k.get(), pub.data(), 63, nullptr, 0, 1));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_LENGTH, zv_crypt_ec_key_set(k.get(), nullptr, 0, d.data(), 31, 1));
}

TEST_F(GostlibEcKeySet, ReadsBackWhatWasLoaded)
{
    KeyPtr k = NewKey(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A);
    Bytes out(64);
    size_t len = out.size();
    // A key that has never been loaded has nothing to read back.
    EXPECT_EQ(ZV_CRYPT_E_NOT_INITIALIZED, zv_crypt_ec_key_get_public(k.get(), out.data(), &len));
    EXPECT_EQ(ZV_CRYPT_E_NOT_INITIALIZED, zv_crypt_ec_key_get_private(k.get(), out.data(), &len));

    // Only d: Q is derived on demand; sizes are reported for null buffers and short ones.
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_set(k.get(), nullptr, 0, d.data(), d.size(), 0));
    len = 0;
    // A null buffer is a size query: the call returns OK with len set to 64. A short buffer fails
    // but also writes back the 64 it needs.
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_get_public(k.get(), nullptr, &len));
    EXPECT_EQ(64u, len);
    len = 63;
    EXPECT_EQ(ZV_CRYPT_E_INVALID_LENGTH, zv_crypt_ec_key_get_public(k.get(), out.data(), &len));
    EXPECT_EQ(64u, len);
    // Q derived from d alone equals the public key generated together with d.
    EXPECT_EQ(pub, PublicOf(k.get()));
    len = 0;
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_get_private(k.get(), nullptr, &len));
    EXPECT_EQ(32u, len);
    len = 31;
    EXPECT_EQ(ZV_CRYPT_E_INVALID_LENGTH, zv_crypt_ec_key_get_private(k.get(), out.data(), &len));
    len = 32;
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_get_private(k.get(), out.data(), &len));
    EXPECT_EQ(d, Bytes(out.begin(), out.begin() + 32));

    // Loading a public key alone drops the private one.
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_set(k.get(), pub.data(), pub.size(), nullptr, 0, 1));
    // After only the public half is loaded, the private half reads as missing.
    EXPECT_EQ(ZV_CRYPT_E_NOT_INITIALIZED, zv_crypt_ec_key_get_private(k.get(), out.data(), &len));
    EXPECT_EQ(pub, PublicOf(k.get()));
}

TEST(GostlibEcKeyGenerate, NeedsAWorkingSecondRandomSource)
{
    // TestCtx(false) leaves both rng and rng2 null, so generation reports that no random source is
    // set.
    TestCtx without(false);
    KeyPtr k = NewKey(&without.ctx, ZV_CRYPT_CURVE_TC26_256_A);
    EXPECT_EQ(ZV_CRYPT_E_RNG_NOT_INITIALIZED, zv_crypt_ec_generate(k.get()));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT, zv_crypt_ec_generate(nullptr));

    TestCtx tc;
    k = NewKey(&tc.ctx, ZV_CRYPT_CURVE_TC26_256_A);
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_generate(k.get()));
    ScriptedRng::fail = true;
    // With every draw failing, generation fails, and the private key made by the earlier
    // successful call is no longer readable.
    EXPECT_EQ(ZV_CRYPT_E_RNG, zv_crypt_ec_generate(k.get()));
    size_t len = 0;
    EXPECT_EQ(ZV_CRYPT_E_NOT_INITIALIZED, zv_crypt_ec_key_get_private(k.get(), nullptr, &len));

    // A draw of 0 or 1 is rejected and the next one taken: d = 2 here.
    ScriptedRng::Reset();
    // Reset also clears the fail flag. Each draw is zero-padded to the requested length and read
    // little-endian: 40 zero bytes give 0, {1} gives 1 and {2} gives 2, the first value accepted.
    ScriptedRng::draws = {Bytes(40, 0), Bytes{1}, Bytes{2}};
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_generate(k.get()));
    Bytes d(32);
    len = d.size();
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_get_private(k.get(), d.data(), &len));
    EXPECT_EQ(LeFromHex("2", 32), d);
}

}  // namespace
}  // namespace gostlib_ec_test
