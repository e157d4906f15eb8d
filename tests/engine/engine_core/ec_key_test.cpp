/*
 * Tests the engine's soft EC keys. Each test makes keys with zv_eng_soft_ec_key_create, usually
 * generating the key pair through generated, then reaches the engine object with
 * zv_eng_get0_ec_key and calls its ops table to sign, verify, and run VKO and KEG. Results are
 * checked three ways: against the EC_GROUP OpenSSL holds for the key, against a peer key doing the
 * same derivation, and against nettle's GOST curve code. Failures are checked by the reason left
 * on OpenSSL's error queue, which popReason reads and drains. testEngine must run before any key
 * is made, because the engine sets up the key method and crypt context these calls use.
 */
#include <gtest/gtest.h>

#include <gmp.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/gostdsa.h>
#include <nettle/streebog.h>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <memory>

#include "engine/crypto/ec.h"
#include "engine/ec_key.h"
#include "engine/engine_errors.h"
#include "engine/gost_errors.h"
#include "engine/soft/ec_key.h"
#include "test_engine.h"

namespace {

using engine_core_test::Bytes;
using engine_core_test::popReason;

// Lets unique_ptr free an EC_KEY with EC_KEY_free when a test leaves scope, including on an early
// ASSERT return.
struct EcKeyDeleter {
    void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using EcKey = std::unique_ptr<EC_KEY, EcKeyDeleter>;

// Makes a soft key for nid and paramset and generates its key pair. It returns null if either step
// fails, so callers only need to check the pointer.
EcKey generated(int nid, int paramset)
{
    // Must come first, because the engine sets up the key method and crypt context that create and
    // keygen rely on.
    engine_core_test::testEngine();
    EcKey key(zv_eng_soft_ec_key_create(nid, paramset));
    if (key && !zv_eng_ec_keygen(key.get()))
        key.reset();
    return key;
}

Bytes publicBytes(const EC_KEY *key)
{
    size_t len = 0;
    // The first call, with a null buffer, only reports the needed length in len, and the second
    // call fills the buffer. For example, a key whose public data is 64 bytes gets len 64 from the
    // first call.
    zv_eng_public_key_to_buf(key, nullptr, &len);
    Bytes out(len);
    // On failure the vector is emptied, so an empty result tells the caller that no bytes were
    // written.
    if (!zv_eng_public_key_to_buf(key, out.data(), &len))
        out.clear();
    return out;
}

Bytes privateBytes(const EC_KEY *key, int len)
{
    // BN_bn2lebinpad writes the scalar little-endian, zero-padded to len bytes. This matches the
    // order -1 that mpz_import uses when the VKO test reads these bytes.
    Bytes out(static_cast<size_t>(len));
    BN_bn2lebinpad(EC_KEY_get0_private_key(key), out.data(), len);
    return out;
}

zv_eng_derive_input deriveInput(const Bytes &pub, const Bytes &ukm)
{
    // Value-initialised, so unused tail bytes of pub and ukm are zero. pub and ukm must fit the
    // struct's fixed arrays, because std::copy does not check bounds.
    zv_eng_derive_input in{};
    std::copy(pub.begin(), pub.end(), in.pub);
    in.pub_len = pub.size();
    std::copy(ukm.begin(), ukm.end(), in.ukm);
    in.ukm_len = ukm.size();
    return in;
}

TEST(EngineCoreEcKey, SoftKeysCarryTheirParameterSet)
{
    // Each row ties a nid and parameter set to the curve id the library key reports and to the
    // public-buffer length. Every 980 row expects 128 bytes and every other row 64, and distinct
    // sets may share a curve: 840 and 843 both give 43.
    const struct {
        int nid, paramset;
        uint32_t curve;
        size_t pubLen;
    } cases[] = {
        {979, 1148, 42, 64}, {979, 1184, 43, 64}, {979, 1185, 44, 64}, {979, 1186, 45, 64},
        {980, 998, 74, 128}, {980, 999, 75, 128}, {980, 1149, 76, 128}, {811, 840, 43, 64},
        {811, 841, 44, 64},  {811, 842, 45, 64},  {811, 843, 43, 64},  {811, 844, 45, 64},
    };
    engine_core_test::testEngine();
    for (const auto &c : cases) {
        EcKey key(zv_eng_soft_ec_key_create(c.nid, c.paramset));
        ASSERT_TRUE(key) << c.paramset;
        const EC_GROUP *group = EC_KEY_get0_group(key.get());
        // The group's curve name is the parameter set itself, not the outer nid.
        EXPECT_EQ(EC_GROUP_get_curve_name(group), c.paramset);
        // Generator on the curve and of the stated order: the curve table holds together.
        EXPECT_EQ(EC_GROUP_check(group, nullptr), 1) << c.paramset;
        zv_eng_ec_key object = zv_eng_get0_ec_key(key.get());
        ASSERT_NE(object.rec, nullptr);
        // The engine object reports the outer nid, while the library key in rec->lib_key carries
        // the curve.
        EXPECT_EQ(object.ops->nid(&object), c.nid);
        EXPECT_EQ(zv_crypt_ec_key_curve(object.rec->lib_key), c.curve);
        size_t len = 0;
        EXPECT_EQ(zv_eng_public_key_to_buf(key.get(), nullptr, &len), 1);
        // No key pair has been generated yet, so the length reported by this null-buffer query
        // follows from the parameter set alone.
        EXPECT_EQ(len, c.pubLen);
    }
}

TEST(EngineCoreEcKey, UnknownParameterSetMakesNoKey)
{
    engine_core_test::testEngine();
    ERR_clear_error();
    // Creation refuses this test parameter set outright: it returns null and leaves a reason from
    // the GOST error library.
    EXPECT_EQ(zv_eng_soft_ec_key_create(979, NID_id_tc26_gost_3410_2012_512_paramSetTest), nullptr);
    EXPECT_TRUE(popReason(zv_eng_gost_error_lib(), ZV_GOST_R_UNSUPPORTED_PARAMETER_SET));
}

TEST(EngineCoreEcKey, KeyWithoutObjectAnswersWrongKey)
{
    engine_core_test::testEngine();
    ERR_clear_error();
    // A bare EC_KEY from zv_eng_new_ec_key has no engine object (rec is null), so keygen has
    // nothing to run on and reports ZV_ENG_R_WRONG_KEY.
    EcKey key(zv_eng_new_ec_key());
    ASSERT_TRUE(key);
    zv_eng_ec_key object = zv_eng_get0_ec_key(key.get());
    EXPECT_EQ(object.rec, nullptr);
    EXPECT_EQ(zv_eng_ec_keygen(key.get()), 0);
    EXPECT_TRUE(popReason(zv_eng_error_lib(), ZV_ENG_R_WRONG_KEY));
}

TEST(EngineCoreEcKey, SignaturesVerifyAndTamperedOnesDoNot)
{
    const struct {
        int nid, paramset;
        size_t digestLen;
    } cases[] = {{979, 1148, 32}, {979, 1185, 32}, {980, 1149, 64}, {980, 999, 64}, {811, 844, 32}};
    for (const auto &c : cases) {
        EcKey key = generated(c.nid, c.paramset);
        ASSERT_TRUE(key) << c.paramset;
        zv_eng_ec_key object = zv_eng_get0_ec_key(key.get());
        Bytes digest(c.digestLen);
        // Fixed non-zero pattern where byte i is i*7+1, giving 1, 8, 15 and so on.
        for (size_t i = 0; i < digest.size(); ++i)
            digest[i] = static_cast<unsigned char>(i * 7 + 1);
        size_t sigLen = 0;
        // Size query with null output. The signature is twice the digest length, so a 32-byte
        // digest gives 64 and a 64-byte digest gives 128.
        ASSERT_EQ(object.ops->sign(&object, digest.data(), digest.size(), nullptr, &sigLen), 1);
        EXPECT_EQ(sigLen, 2 * c.digestLen);
        Bytes sig(sigLen);
        ASSERT_EQ(object.ops->sign(&object, digest.data(), digest.size(), sig.data(), &sigLen), 1);
        ERR_clear_error();
        EXPECT_EQ(object.ops->verify(&object, digest.data(), digest.size(), sig.data(), sig.size()), 1);
        // Flipping one bit of byte 3 must make verify return 0, a plain mismatch that pushes no
        // error. Passing a length one short instead returns -1 and pushes
        // ZV_ENG_R_CRYPT_INVALID_LENGTH.
        sig[3] ^= 0x01;
        EXPECT_EQ(object.ops->verify(&object, digest.data(), digest.size(), sig.data(), sig.size()), 0);
        EXPECT_EQ(ERR_peek_error(), 0u);
        EXPECT_EQ(object.ops->verify(&object, digest.data(), digest.size(), sig.data(), sig.size() - 1), -1);
        EXPECT_TRUE(popReason(zv_eng_error_lib(), ZV_ENG_R_CRYPT_INVALID_LENGTH));
    }
}

TEST(EngineCoreEcKey, PublicKeyOffTheCurveIsRefusedByTheLibrary)
{
    EcKey source = generated(979, 1184);
    ASSERT_TRUE(source);
    Bytes pub = publicBytes(source.get());
    // Flipping one bit at offset 40 changes a coordinate, so the point no longer lies on the
    // curve. The library must refuse it and leave the target with no public key.
    pub[40] ^= 0x01;
    EcKey target(zv_eng_soft_ec_key_create(979, 1184));
    zv_eng_ec_key object = zv_eng_get0_ec_key(target.get());
    const zv_eng_soft_ec_key_ops *soft = zv_eng_soft_ec_key_ops_of(&object);
    ASSERT_NE(soft, nullptr);
    ERR_clear_error();
    EXPECT_EQ(soft->set_pub_key(&object, pub.data(), pub.size()), 0);
    EXPECT_TRUE(popReason(zv_eng_error_lib(), ZV_ENG_R_CRYPT_INVALID_KEY));
    EXPECT_EQ(EC_KEY_get0_public_key(target.get()), nullptr);
}

TEST(EngineCoreEcKey, ImportedPrivateKeyGivesTheSamePublicKey)
{
    EcKey source = generated(980, 998);
    ASSERT_TRUE(source);
    EcKey target(zv_eng_soft_ec_key_create(980, 998));
    zv_eng_ec_key object = zv_eng_get0_ec_key(target.get());
    const zv_eng_soft_ec_key_ops *soft = zv_eng_soft_ec_key_ops_of(&object);
    ASSERT_NE(soft, nullptr);
    // Setting only the private scalar must also set the public point, which is shown by comparing
    // public bytes with the source key.
    ASSERT_EQ(soft->set_priv_key(&object, EC_KEY_get0_private_key(source.get())), 1);
    EXPECT_EQ(publicBytes(target.get()), publicBytes(source.get()));
}

// The VKO of both sides agrees, and equals nettle's shared point hashed
// with Streebog-256.
TEST(EngineCoreEcKey, VkoAgreesWithPeerAndNettle)
{
    EcKey a = generated(979, 1184); // the curve nettle calls gc256b
    EcKey b = generated(979, 1184);
    ASSERT_TRUE(a && b);
    const Bytes ukm = {1, 2, 3, 4, 5, 6, 7, 8};
    zv_eng_ec_key oa = zv_eng_get0_ec_key(a.get());
    zv_eng_ec_key ob = zv_eng_get0_ec_key(b.get());
    unsigned char ka[32], kb[32];
    // Each side takes the other's public key and the same UKM, and the two 32-byte results must be
    // equal.
    zv_eng_derive_input ia = deriveInput(publicBytes(b.get()), ukm);
    zv_eng_derive_input ib = deriveInput(publicBytes(a.get()), ukm);
    ASSERT_EQ(oa.ops->derive_vko(&oa, &ia, ka, sizeof ka), 1);
    ASSERT_EQ(ob.ops->derive_vko(&ob, &ib, kb, sizeof kb), 1);
    EXPECT_EQ(Bytes(ka, ka + 32), Bytes(kb, kb + 32));

    const ecc_curve *curve = nettle_get_gost_gc256b();
    mpz_t d, x, y;
    mpz_inits(d, x, y, nullptr);
    // The test reads the private key and the peer's public buffer as little-endian: x is the first
    // 32 bytes and y the next 32.
    const Bytes dBytes = privateBytes(a.get(), 32);
    const Bytes pub = publicBytes(b.get());
    mpz_import(d, 32, -1, 1, 0, 0, dBytes.data());
    mpz_import(x, 32, -1, 1, 0, 0, pub.data());
    mpz_import(y, 32, -1, 1, 0, 0, pub.data() + 32);
    ecc_scalar scalar;
    ecc_point point;
    ecc_scalar_init(&scalar, curve);
    ecc_point_init(&point, curve);
    ASSERT_EQ(ecc_scalar_set(&scalar, d), 1);
    ASSERT_EQ(ecc_point_set(&point, x, y), 1);
    uint8_t shared[64], expected[32];
    // nettle writes the 64-byte shared VKO value, and hashing it with Streebog-256 must give the
    // 32 bytes the engine returned in ka.
    gostdsa_vko(&scalar, &point, ukm.size(), ukm.data(), shared);
    streebog256_ctx h;
    streebog256_init(&h);
    streebog256_update(&h, sizeof shared, shared);
    streebog256_digest(&h, sizeof expected, expected);
    EXPECT_EQ(Bytes(ka, ka + 32), Bytes(expected, expected + 32));
    ecc_scalar_clear(&scalar);
    ecc_point_clear(&point);
    mpz_clears(d, x, y, nullptr);

    // A 32-byte UKM must be refused with ZV_ENG_R_WRONG_UKM_LEN, whereas the 8-byte UKM above was
    // accepted.
    zv_eng_derive_input longUkm = deriveInput(publicBytes(b.get()), Bytes(32, 1));
    ERR_clear_error();
    EXPECT_EQ(oa.ops->derive_vko(&oa, &longUkm, ka, sizeof ka), 0);
    EXPECT_TRUE(popReason(zv_eng_error_lib(), ZV_ENG_R_WRONG_UKM_LEN));
}

TEST(EngineCoreEcKey, KegChecksLengthsAndAgreesWithPeer)
{
    // Per the table, UKMs of 24 and 16 bytes are accepted and UKMs of 20 and 15 bytes are refused.
    // Every accepted case yields 64 bytes that the peer must match.
    const struct {
        int nid, paramset;
        size_t ukmLen;
        int ok;
    } cases[] = {{979, 1148, 20, 0}, {979, 1148, 24, 1}, {980, 1149, 16, 1}, {980, 998, 15, 0}};
    for (const auto &c : cases) {
        EcKey a = generated(c.nid, c.paramset);
        EcKey b = generated(c.nid, c.paramset);
        ASSERT_TRUE(a && b);
        Bytes ukm(c.ukmLen);
        for (size_t i = 0; i < ukm.size(); ++i)
            ukm[i] = static_cast<unsigned char>(0xA0 + i);
        zv_eng_ec_key oa = zv_eng_get0_ec_key(a.get());
        zv_eng_ec_key ob = zv_eng_get0_ec_key(b.get());
        zv_eng_derive_input ia = deriveInput(publicBytes(b.get()), ukm);
        zv_eng_derive_input ib = deriveInput(publicBytes(a.get()), ukm);
        unsigned char ka[64], kb[64];
        ERR_clear_error();
        ASSERT_EQ(oa.ops->derive_keg(&oa, &ia, ka, sizeof ka), c.ok) << c.paramset << "/" << c.ukmLen;
        if (!c.ok) {
            EXPECT_TRUE(popReason(zv_eng_error_lib(), ZV_ENG_R_WRONG_UKM_LEN));
            continue;
        }
        ASSERT_EQ(ob.ops->derive_keg(&ob, &ib, kb, sizeof kb), 1);
        EXPECT_EQ(Bytes(ka, ka + 64), Bytes(kb, kb + 64));
        // Asking for only 32 bytes of output is refused with ZV_ENG_R_WRONG_KEK_LEN.
        EXPECT_EQ(oa.ops->derive_keg(&oa, &ia, ka, 32), 0);
        EXPECT_TRUE(popReason(zv_eng_error_lib(), ZV_ENG_R_WRONG_KEK_LEN));
    }
}

} // namespace
