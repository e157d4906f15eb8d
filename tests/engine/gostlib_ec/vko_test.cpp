// VKO key agreement: both parties agree, the cofactor-4 curves clear the
// cofactor, and the refusals.
#include <gtest/gtest.h>

#include "ec_test_util.h"

namespace gostlib_ec_test {
namespace {

// Each party keeps its key object together with the exported private scalar and public point as
// bytes, so the test can hand `pub` to the other side and rebuild the shared point by hand from
// both `priv` values.
struct Party {
    KeyPtr key;
    Bytes priv, pub;
};

// Generates a fresh key pair on `curve` and exports it. The private buffer is sized by
// `zv_crypt_ec_private_size` and the public point comes from `PublicOf`. Failures are only
// EXPECTed, so a failed step still returns a `Party`, possibly with unusable fields.
Party MakeParty(zv_crypt_ctx *ctx, uint32_t curve)
{
    Party p;
    p.key = NewKey(ctx, curve);
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_generate(p.key.get()));
    p.priv.resize(zv_crypt_ec_private_size(curve));
    size_t len = p.priv.size();
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_get_private(p.key.get(), p.priv.data(), &len));
    p.pub = PublicOf(p.key.get());
    return p;
}

// The output buffer is sized by the hash kind, not by the curve. Any status other than OK returns
// an empty vector, which callers check with `empty()` to tell failure apart from a result.
Bytes Vko(uint32_t kind, const Party &self, const Bytes &peer_pub, const Bytes &ukm)
{
    Bytes out(zv_crypt_hash_size(kind));
    size_t len = out.size();
    if (zv_crypt_ec_vko(kind, self.key.get(), peer_pub.data(), peer_pub.size(), ukm.data(), ukm.size(),
                        out.data(), &len) != ZV_CRYPT_OK)
        return {};
    return out;
}

// The parameter is a curve id, and each curve listed in `kAllCurves` runs the test once.
class GostlibEcVko : public ::testing::TestWithParam<uint32_t> {};

// Both sides agree, and on every curve the key is the hash of
// (cofactor x UKM x dA x dB mod q) G.
TEST_P(GostlibEcVko, PartiesAgreeOnTheCofactorClearedPoint)
{
    TestCtx tc;
    const uint32_t curve = GetParam();
    const zv_crypt_curve *c = zv_crypt_curve_find(curve);
    // The digest follows the field size: 32-byte curves use Streebog-256 and every other size uses
    // Streebog-512. A 64-byte curve, for example, gives a 64-byte key.
    const uint32_t kind = c->bytes == 32 ? ZV_CRYPT_HASH_STREEBOG256 : ZV_CRYPT_HASH_STREEBOG512;
    Party a = MakeParty(&tc.ctx, curve), b = MakeParty(&tc.ctx, curve);
    const Bytes ukm = FromHex("1d80603c8544c727");

    const Bytes ab = Vko(kind, a, b.pub, ukm);
    ASSERT_FALSE(ab.empty());
    // Swapping roles must give the same key.
    EXPECT_EQ(ab, Vko(kind, b, a.pub, ukm));
    // Only the last UKM byte differs, so this shows the UKM takes part in the result.
    EXPECT_NE(ab, Vko(kind, a, b.pub, FromHex("1d80603c8544c728")));

    // `t` starts at zero. `cof` holds the cofactor in its low word with the rest zero, so it reads
    // as a small integer of `c->words` words.
    uint64_t da[ZV_BN_MAX_WORDS], db[ZV_BN_MAX_WORDS], u[ZV_BN_MAX_WORDS], t[ZV_BN_MAX_WORDS] = {0};
    uint64_t cof[ZV_BN_MAX_WORDS] = {c->cofactor}, x[ZV_BN_MAX_WORDS], y[ZV_BN_MAX_WORDS];
    // Private keys and the UKM go through the same byte-to-number conversion, so the UKM is read
    // as an integer the same way the scalars are.
    zv_crypt_bn_from_bytes(da, c->words, a.priv.data(), a.priv.size());
    zv_crypt_bn_from_bytes(db, c->words, b.priv.data(), b.priv.size());
    zv_crypt_bn_from_bytes(u, c->words, ukm.data(), ukm.size());
    // The products are reduced mod q one step at a time: first dA*dB, then times UKM, then times
    // the cofactor.
    zv_crypt_bn_mod_mul(t, da, db, c->q, c->words);
    zv_crypt_bn_mod_mul(t, t, u, c->q, c->words);
    zv_crypt_bn_mod_mul(t, t, cof, c->q, c->words);
    // The library returns 1 when the point product succeeds, and the rest of the check is
    // meaningless if it fails.
    ASSERT_EQ(1, zv_crypt_point_mul(x, y, t, c->gx, c->gy, c));
    // The expected key is the hash of x followed by y, each written to `c->bytes` bytes. The VKO
    // output must use this same layout.
    Bytes point(2 * c->bytes), expect(zv_crypt_hash_size(kind));
    zv_crypt_bn_to_bytes(point.data(), c->bytes, x, c->words);
    zv_crypt_bn_to_bytes(point.data() + c->bytes, c->bytes, y, c->words);
    zv_crypt_hash_oneshot(kind, point.data(), point.size(), expect.data());
    EXPECT_EQ(expect, ab);
}

INSTANTIATE_TEST_SUITE_P(GostlibEcAllCurves, GostlibEcVko, ::testing::ValuesIn(kAllCurves));

// Parties a and b share a 256-bit curve, and w and v share a 512-bit curve, so each mismatch
// between hash kind and curve size can be tried with a real key pair.
TEST(GostlibEcVkoStatus, RefusesBadInput)
{
    TestCtx tc;
    Party a = MakeParty(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A), b = MakeParty(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A);
    Party w = MakeParty(&tc.ctx, ZV_CRYPT_CURVE_TC26_512_A), v = MakeParty(&tc.ctx, ZV_CRYPT_CURVE_TC26_512_A);
    KeyPtr pub_only = NewKey(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A);
    // This key holds only a's public point with no private part, so the agreement must stop for
    // lack of a private key.
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_set(pub_only.get(), a.pub.data(), a.pub.size(), nullptr, 0, 1));
    const Bytes ukm = FromHex("1d80603c8544c727"), zeros(8, 0), long_ukm(33, 1);
    Bytes off_curve = b.pub;
    // Flipping the low bit of the first byte gives a point that the table expects to be rejected
    // as off the curve.
    off_curve[0] ^= 1;
    // Two 32-byte coordinates in little-endian order form a well-formed 64-byte peer point. The
    // table labels this point G and expects it refused as a peer key.
    const Bytes g = Concat(LeFromHex("1", 32),
                           LeFromHex("8D91E471E0989CDA27DF505A453F2B7635294F2DDF23E3B122ACC99C9E9F1E14", 32));
    // 64 bytes fits the largest digest, so no case fails only for lack of output room.
    uint8_t out[64];

    // Hash kinds are given as raw numbers, named by each row's label. On the 256-bit curve, kinds
    // 0 and 1 succeed and kind 2 is refused. On the 512-bit curve, only kind 2 is shown
    // succeeding, while kinds 0 and 3 are refused. Kind 4 is unknown.
    const struct {
        const char *what;
        uint32_t kind;
        zv_crypt_ec_key *key;
        const Bytes *peer;
        size_t peer_len;
        const uint8_t *ukm;
        size_t ukm_len;
        zv_crypt_status status;
    } cases[] = {
        {"no key", 1, nullptr, &b.pub, 64, ukm.data(), 8, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"no peer", 1, a.key.get(), nullptr, 64, ukm.data(), 8, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"no private key", 1, pub_only.get(), &b.pub, 64, ukm.data(), 8, ZV_CRYPT_E_NOT_INITIALIZED},
        {"ukm length without ukm", 1, a.key.get(), &b.pub, 64, nullptr, 8, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"peer one byte short", 1, a.key.get(), &b.pub, 63, ukm.data(), 8, ZV_CRYPT_E_INVALID_LENGTH},
        {"ukm longer than q", 1, a.key.get(), &b.pub, 64, long_ukm.data(), 33, ZV_CRYPT_E_INVALID_LENGTH},
        {"streebog-512 on 256 bits", 2, a.key.get(), &b.pub, 64, ukm.data(), 8, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"gost94 on 512 bits", 0, w.key.get(), &v.pub, 128, ukm.data(), 8, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"gost94 test set on 512 bits", 3, w.key.get(), &v.pub, 128, ukm.data(), 8, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"unknown hash", 4, a.key.get(), &b.pub, 64, ukm.data(), 8, ZV_CRYPT_E_BAD_ALG},
        {"zero ukm", 1, a.key.get(), &b.pub, 64, zeros.data(), 8, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"peer off the curve", 1, a.key.get(), &off_curve, 64, ukm.data(), 8, ZV_CRYPT_E_INVALID_KEY},
        {"peer is G", 1, a.key.get(), &g, 64, ukm.data(), 8, ZV_CRYPT_E_INVALID_KEY},
        {"gost94 on 256 bits", 0, a.key.get(), &b.pub, 64, ukm.data(), 8, ZV_CRYPT_OK},
        {"streebog-512 on 512 bits", 2, w.key.get(), &v.pub, 128, ukm.data(), 8, ZV_CRYPT_OK},
    };
    // Each case starts with `len` reset to the buffer size, so one case's refusal cannot leak a
    // changed length into the next. A null `peer` row passes a null pointer with a nonzero length.
    for (const auto &c : cases) {
        size_t len = sizeof(out);
        EXPECT_EQ(c.status, zv_crypt_ec_vko(c.kind, c.key, c.peer ? c.peer->data() : nullptr, c.peer_len, c.ukm,
                                            c.ukm_len, out, &len))
            << c.what;
    }
    // A null length pointer is refused even when every other argument is valid.
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT,
              zv_crypt_ec_vko(1, a.key.get(), b.pub.data(), 64, ukm.data(), 8, out, nullptr));
}

TEST(GostlibEcVkoStatus, SizesAndEmptyUkm)
{
    TestCtx tc;
    // Both parties use the 512-bit curve, so the 32-byte result of kind 1 below shows that the
    // output length follows the hash, not the curve.
    Party w = MakeParty(&tc.ctx, ZV_CRYPT_CURVE_TC26_512_B), v = MakeParty(&tc.ctx, ZV_CRYPT_CURVE_TC26_512_B);
    size_t len = 0;
    // A null output with `len` works as a size query and reports the full digest length.
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_vko(2, w.key.get(), v.pub.data(), 128, nullptr, 0, nullptr, &len));
    EXPECT_EQ(64u, len);
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_vko(1, w.key.get(), v.pub.data(), 128, nullptr, 0, nullptr, &len));
    EXPECT_EQ(32u, len);
    uint8_t out[64];
    // A buffer one byte short is refused, and `len` is raised to the 64 bytes needed.
    len = 63;
    EXPECT_EQ(ZV_CRYPT_E_INVALID_LENGTH, zv_crypt_ec_vko(2, w.key.get(), v.pub.data(), 128, nullptr, 0, out, &len));
    EXPECT_EQ(64u, len);

    // No UKM is UKM = 1.
    EXPECT_EQ(Vko(2, w, v.pub, Bytes{1}), Vko(2, w, v.pub, Bytes{}));
}

}  // namespace
}  // namespace gostlib_ec_test
