// Cross-checks with nettle's gostdsa on the two curves it has (CryptoPro A,
// which nettle calls gc256b, and tc26-512-A, its gc512a): the base point,
// public-key derivation, signatures in both directions and VKO.
#include <gtest/gtest.h>
#include <nettle/ecc-curve.h>
#include <nettle/gostdsa.h>
#include <nettle/gosthash94.h>
#include <nettle/streebog.h>

#include "ec_test_util.h"

namespace gostlib_ec_test {
namespace {

// A curve that both libraries have: its id here, nettle's curve getter, and a name that becomes
// the test suffix.
struct Peer {
    const char *name;
    uint32_t curve;
    const ecc_curve *(*nettle_curve)();
};

const Peer kPeers[] = {
    {"CryptoProA", ZV_CRYPT_CURVE_CRYPTOPRO_A, nettle_get_gost_gc256b},
    {"Tc26_512A", ZV_CRYPT_CURVE_TC26_512_A, nettle_get_gost_gc512a},
};

struct MpzVal {
    mpz_t v;
    MpzVal() { mpz_init(v); }
    explicit MpzVal(const Bytes &le)
    {
        mpz_init(v);
        // Reads the bytes least significant first, one byte per word, which matches the
        // little-endian layout of keys and signatures here.
        mpz_import(v, le.size(), -1, 1, 0, 0, le.data());
    }
    ~MpzVal() { mpz_clear(v); }
    Bytes Le(size_t len) const
    {
        // The buffer holds all of v's bytes plus len more, so mpz_export stays inside it whether v
        // is longer or shorter than len; the resize then truncates or zero-pads to exactly len.
        // For zero, mpz_sizeinbase returns 1, which gives len + 1 zero bytes.
        Bytes out((mpz_sizeinbase(v, 2) + 7) / 8 + len, 0);
        size_t count = 0;
        mpz_export(out.data(), &count, -1, 1, 0, 0, v);
        out.resize(len);
        return out;
    }
};

// A nettle key pair made from our private key bytes.
struct NettleKey {
    ecc_scalar d;
    ecc_point q;
    NettleKey(const ecc_curve *curve, const Bytes &priv)
    {
        ecc_scalar_init(&d, curve);
        ecc_point_init(&q, curve);
        MpzVal z(priv);
        // ok is true only when nettle accepts the scalar; q is set to d times nettle's generator.
        ok = ecc_scalar_set(&d, z.v) == 1;
        ecc_point_mul_g(&q, &d);
    }
    ~NettleKey()
    {
        ecc_scalar_clear(&d);
        ecc_point_clear(&q);
    }
    Bytes Public(size_t bytes) const
    {
        // Writes x and y as two len-byte little-endian halves, the same layout PublicOf returns.
        MpzVal x, y;
        ecc_point_get(&q, x.v, y.v);
        return Concat(x.Le(bytes), y.Le(bytes));
    }
    bool ok = false;
};

void NettleRandom(void *, size_t len, uint8_t *dst)
{
    // Matches nettle's random-callback signature and takes its bytes from ScriptedRng; with no
    // scripted draws, these come from the system.
    ScriptedRng::Draw(dst, len);
}

class GostlibEcNettle : public ::testing::TestWithParam<Peer> {
protected:
    TestCtx tc;
    // Scalar and coordinate byte count of the curve under test: 32 for CryptoPro A and 64 for
    // tc26-512-A. It also sets the digest length.
    size_t bytes = zv_crypt_ec_private_size(GetParam().curve);
    const ecc_curve *curve = GetParam().nettle_curve();

    // A fresh key of ours and its private bytes.
    KeyPtr Generate(Bytes *priv)
    {
        KeyPtr k = NewKey(&tc.ctx, GetParam().curve);
        EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_generate(k.get()));
        priv->resize(bytes);
        size_t len = priv->size();
        EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_get_private(k.get(), priv->data(), &len));
        return k;
    }
    Bytes Digest(uint8_t seed) const
    {
        // A fixed, seed-dependent digest: byte i is i * 37 + seed modulo 256, so seeds 1, 2 and 3
        // give three different digests.
        Bytes d(bytes);
        for (size_t i = 0; i < d.size(); i++)
            d[i] = static_cast<uint8_t>(i * 37 + seed);
        return d;
    }
};

TEST_P(GostlibEcNettle, BasePointAndPublicKeysAgree)
{
    const zv_crypt_curve *c = zv_crypt_curve_find(GetParam().curve);
    // A nettle key with d = 1 has G as its public point, and G is compared with our table's gx and
    // gy written in the same layout.
    Bytes one(bytes, 0);
    one[0] = 1;
    NettleKey g(curve, one);
    ASSERT_TRUE(g.ok);
    Bytes ours(2 * bytes);
    zv_crypt_bn_to_bytes(ours.data(), bytes, c->gx, c->words);
    zv_crypt_bn_to_bytes(ours.data() + bytes, bytes, c->gy, c->words);
    EXPECT_EQ(g.Public(bytes), ours);

    for (int i = 0; i < 3; i++) {
        Bytes priv;
        KeyPtr k = Generate(&priv);
        NettleKey nk(curve, priv);
        ASSERT_TRUE(nk.ok);
        EXPECT_EQ(nk.Public(bytes), PublicOf(k.get()));
    }
}

TEST_P(GostlibEcNettle, SignaturesVerifyBothWays)
{
    Bytes priv;
    KeyPtr k = Generate(&priv);
    NettleKey nk(curve, priv);
    for (uint8_t seed : {1, 2, 3}) {
        const Bytes digest = Digest(seed);

        dsa_signature theirs;
        dsa_signature_init(&theirs);
        // nettle signs with our private scalar; its r and s are written as two little-endian
        // halves to match our signature layout, r then s.
        gostdsa_sign(&nk.d, nullptr, NettleRandom, digest.size(), digest.data(), &theirs);
        MpzVal r, s;
        mpz_set(r.v, theirs.r);
        mpz_set(s.v, theirs.s);
        const Bytes sig_from_nettle = Concat(r.Le(bytes), s.Le(bytes));
        EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_verify(k.get(), digest.data(), digest.size(),
                                                  sig_from_nettle.data(), sig_from_nettle.size()));
        dsa_signature_clear(&theirs);

        Bytes sig(2 * bytes);
        size_t len = sig.size();
        ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_sign(k.get(), digest.data(), digest.size(), sig.data(), &len));
        dsa_signature mine;
        dsa_signature_init(&mine);
        // Our r then s output is read back into nettle's signature form. Flipping the top bit of
        // the digest's last byte must then make nettle refuse it.
        mpz_import(mine.r, bytes, -1, 1, 0, 0, sig.data());
        mpz_import(mine.s, bytes, -1, 1, 0, 0, sig.data() + bytes);
        EXPECT_EQ(1, gostdsa_verify(&nk.q, digest.size(), digest.data(), &mine));
        Bytes other = digest;
        other[bytes - 1] ^= 0x80;
        EXPECT_EQ(0, gostdsa_verify(&nk.q, other.size(), other.data(), &mine));
        dsa_signature_clear(&mine);
    }
}

Bytes Hash(uint32_t kind, const Bytes &data)
{
    Bytes out;
    // Any kind other than the two Streebog ids falls back to GOST R 34.11-94 with CryptoPro
    // parameters.
    if (kind == ZV_CRYPT_HASH_STREEBOG256) {
        streebog256_ctx h;
        streebog256_init(&h);
        streebog256_update(&h, data.size(), data.data());
        out.resize(STREEBOG256_DIGEST_SIZE);
        streebog256_digest(&h, out.size(), out.data());
    } else if (kind == ZV_CRYPT_HASH_STREEBOG512) {
        streebog512_ctx h;
        streebog512_init(&h);
        streebog512_update(&h, data.size(), data.data());
        out.resize(STREEBOG512_DIGEST_SIZE);
        streebog512_digest(&h, out.size(), out.data());
    } else {
        gosthash94cp_ctx h;
        gosthash94cp_init(&h);
        gosthash94cp_update(&h, data.size(), data.data());
        out.resize(GOSTHASH94CP_DIGEST_SIZE);
        gosthash94cp_digest(&h, out.size(), out.data());
    }
    return out;
}

TEST_P(GostlibEcNettle, VkoMatchesNettle)
{
    Bytes priv, peer_priv;
    KeyPtr k = Generate(&priv);
    KeyPtr peer = Generate(&peer_priv);
    NettleKey nk(curve, priv);
    NettleKey npeer(curve, peer_priv);
    const Bytes peer_pub = PublicOf(peer.get());

    std::vector<uint32_t> kinds = {ZV_CRYPT_HASH_STREEBOG256};
    // VKO is checked with Streebog-256 on both curves and with a second hash chosen by size: GOST
    // 94 for the 32-byte curve and Streebog-512 for the 64-byte one.
    kinds.push_back(bytes == 32 ? ZV_CRYPT_HASH_GOST94 : ZV_CRYPT_HASH_STREEBOG512);
    const Bytes ukm = FromHex("1d80603c8544c727");
    for (uint32_t kind : kinds) {
        // Two UKMs are used: an 8-byte value and the single byte 1.
        for (const Bytes &u : {ukm, Bytes{1}}) {
            Bytes point(2 * bytes);
            // nettle's VKO writes the shared point into 2 * bytes bytes; our zv_crypt_ec_vko
            // output must equal that point's digest under the chosen hash.
            gostdsa_vko(&nk.d, &npeer.q, u.size(), u.data(), point.data());
            const Bytes expect = Hash(kind, point);

            Bytes out(expect.size());
            size_t len = out.size();
            ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_vko(kind, k.get(), peer_pub.data(), peer_pub.size(), u.data(),
                                                   u.size(), out.data(), &len));
            EXPECT_EQ(expect, out) << "kind " << kind << " ukm bytes " << u.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GostlibEcPeers, GostlibEcNettle, ::testing::ValuesIn(kPeers),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gostlib_ec_test
