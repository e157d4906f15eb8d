// On-token GOST keys end to end on the token-module stand-in: the public
// key read from the token equals the certificate's, signatures made on the
// token verify with nettle, key agreement on the token matches the peer's
// side computed by nettle, and digests on several tokens must agree.
#include "p11_fixture.h"

#include "engine/crypto/ec.h"
#include "engine/engine_api.h"
#include "engine/hard/digester.h"
#include "engine/hard/ec_key.h"
#include "engine/soft/ec_key.h"

#include <nettle/bignum.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/gostdsa.h>
#include <nettle/streebog.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zv_p11_test {
namespace {

// Only the exact label "gost512" counts as wide; "peer512" does not, so callers pass the token
// key's label.
bool isWide(const std::string& label) { return label == "gost512"; }

const ecc_curve* curveOf(const std::string& label) {
    return isWide(label) ? nettle_get_gost_gc512a() : nettle_get_gost_gc256b();
}

// A nettle number from little-endian bytes.
struct Mpz {
    mpz_t v;
    // Fixture values are little-endian and nettle_mpz_set_str_256_u reads big-endian, hence the
    // reversal; bytes 01 02 give 0x0201.
    Mpz(const unsigned char* le, std::size_t n) {
        mpz_init(v);
        Bytes be(le, le + n);
        std::reverse(be.begin(), be.end());
        nettle_mpz_set_str_256_u(v, be.size(), be.data());
    }
    ~Mpz() { mpz_clear(v); }
};

// The certificate's public key bytes (the OCTET STRING inside the BIT STRING).
Bytes certificateKey(const std::string& name) {
    FILE* file = std::fopen(fixture(name + ".cert.pem").c_str(), "r");
    X509* cert = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file) std::fclose(file);
    // A missing or unreadable file gives an empty key, which then fails the comparison.
    if (!cert) return {};
    const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(cert);
    const unsigned char* p = bits->data;
    // The BIT STRING's contents are themselves a DER OCTET STRING, decoded here to reach the raw
    // key bytes.
    ASN1_OCTET_STRING* octets = d2i_ASN1_OCTET_STRING(nullptr, &p, bits->length);
    Bytes key(octets->data, octets->data + octets->length);
    ASN1_OCTET_STRING_free(octets);
    X509_free(cert);
    return key;
}

bool nettleVerifies(const std::string& label, const Bytes& digest, const Bytes& sig) {
    const Bytes pub = keyValues(label).at("public");
    // The public key is x then y, each little-endian and half the length: 32 bytes each for
    // 256-bit, 64 for 512-bit.
    const std::size_t half = pub.size() / 2;
    ecc_point point;
    ecc_point_init(&point, curveOf(label));
    Mpz x(pub.data(), half), y(pub.data() + half, half);
    // A point off the curve is reported as a failed verification.
    if (ecc_point_set(&point, x.v, y.v) != 1) return false;
    // Our signatures are s || r, each big-endian.
    dsa_signature signature;
    dsa_signature_init(&signature);
    // Unlike the key, the signature halves are read big-endian, with no reversal.
    nettle_mpz_set_str_256_u(signature.s, half, sig.data());
    nettle_mpz_set_str_256_u(signature.r, half, sig.data() + half);
    const int ok = gostdsa_verify(&point, digest.size(), digest.data(), &signature);
    dsa_signature_clear(&signature);
    ecc_point_clear(&point);
    return ok == 1;
}

// The peer's side of VKO: nettle's point for (peer private key, token public key, UKM).
Bytes nettleVkoPoint(const std::string& label, const std::string& peer, const Bytes& ukm) {
    // The token key's public point is paired with the peer's private scalar, which is
    // little-endian like the other fixture values.
    const Bytes pub = keyValues(label).at("public");
    const Bytes d = keyValues(peer).at("private");
    const std::size_t half = pub.size() / 2;
    ecc_point point;
    ecc_scalar key;
    ecc_point_init(&point, curveOf(label));
    ecc_scalar_init(&key, curveOf(label));
    Mpz x(pub.data(), half), y(pub.data() + half, half), z(d.data(), d.size());
    EXPECT_EQ(ecc_point_set(&point, x.v, y.v), 1);
    EXPECT_EQ(ecc_scalar_set(&key, z.v), 1);
    // Output is x then y of the shared point, 2 * half bytes; callers hash it with Streebog to get
    // the key.
    Bytes out(2 * half);
    gostdsa_vko(&key, &point, ukm.size(), ukm.data(), out.data());
    ecc_point_clear(&point);
    ecc_scalar_clear(&key);
    return out;
}

// A size of 32 selects Streebog-256 and any other size Streebog-512; nettle's 256-bit functions
// share the 512 context type.
Bytes streebog(const Bytes& data, std::size_t size) {
    Bytes out(size);
    streebog512_ctx ctx;
    if (size == 32) {
        streebog256_init(&ctx);
        streebog256_update(&ctx, data.size(), data.data());
        streebog256_digest(&ctx, out.size(), out.data());
    } else {
        streebog512_init(&ctx);
        streebog512_update(&ctx, data.size(), data.data());
        streebog512_digest(&ctx, out.size(), out.data());
    }
    return out;
}

class EngineP11HardKey : public P11Test {
protected:
    void SetUp() override {
        P11Test::SetUp();
        // Wraps the fixture's open session; keys made by hardKey take this wrapper.
        sess_ = zv_eng_p11_sess_new(f_, session_, false, nullptr);
        ASSERT_NE(sess_.rec, nullptr);
    }
    void TearDown() override {
        // The keys go before the session they were made on.
        for (EC_KEY* key : keys_) EC_KEY_free(key);
        zv_eng_p11_sess_release(&sess_);
        P11Test::TearDown();
    }

    // An EC_KEY carrying the on-token key of that label (private part or not).
    zv_eng_ec_key hardKey(const std::string& label, bool withPrivate = true) {
        EC_KEY* ec = zv_eng_new_ec_key();
        EXPECT_NE(ec, nullptr);
        // Tracked for TearDown at once, so the key is freed even if an assertion later ends the
        // test.
        keys_.push_back(ec);
        // Handle 0 means no private key; such a key cannot sign, derive or be invalidated.
        const CK_OBJECT_HANDLE priv = withPrivate ? findKey(label, CKO_PRIVATE_KEY) : 0;
        return zv_eng_hard_ec_key_new(ec, &sess_, priv, findKey(label, CKO_PUBLIC_KEY));
    }

    zv_eng_p11_session sess_{};
    std::vector<EC_KEY*> keys_;
};

TEST_F(EngineP11HardKey, PublicKeyFromTheTokenIsTheCertificatesKey) {
    for (const std::string label : {"gost256", "gost512"}) {
        SCOPED_TRACE(label);
        const zv_eng_ec_key key = hardKey(label, false);
        ASSERT_NE(key.rec, nullptr) << ERR_reason_error_string(ERR_peek_error());
        EXPECT_EQ(key.ops->nid(&key), isWide(label) ? NID_id_GostR3410_2012_512 : NID_id_GostR3410_2012_256);
        // 128 bytes hold the widest point, x and y of 64 bytes each.
        Bytes point(128);
        std::size_t len = point.size();
        ASSERT_EQ(zv_eng_public_key_to_buf(key.rec->key, point.data(), &len), 1);
        point.resize(len);
        EXPECT_EQ(point, certificateKey(label));
        // Matching both also checks the fixture values against the certificate.
        EXPECT_EQ(point, keyValues(label).at("public"));
    }
    // The dealer keeps its session reference; the public key object has gone.
    EXPECT_EQ(sess_.rec->refs, 3);
}

TEST_F(EngineP11HardKey, EvpKeyNeedsTheEngineAsKeyMethodProviderAndKeepsNoReference) {
    // Without the bound engine offering the GOST key methods the key would go
    // to an implementation knowing nothing of the token.
    zv_eng_p11_sess* sess = zv_eng_new_p11_sess(f_, session_, 0, nullptr);
    ASSERT_NE(sess, nullptr);
    // Here the engine is not the key-method provider, so creating the EVP_PKEY fails with
    // ENGINE_NOT_DEFAULT.
    EXPECT_EQ(zv_eng_new_p11_evp_pkey(sess, findKey("gost256", CKO_PRIVATE_KEY), findKey("gost256", CKO_PUBLIC_KEY)),
              nullptr);
    const std::vector<int> raised = reasons();
    EXPECT_NE(std::find(raised.begin(), raised.end(), ZV_ENG_R_ENGINE_NOT_DEFAULT), raised.end());
    // The failed call leaves the session's count at the 1 it started with.
    EXPECT_EQ(sess->refs, 1);
    zv_eng_free_p11_sess(sess);
}

TEST_F(EngineP11HardKey, SignaturesMadeOnTheTokenVerifyWithNettleAndInSoftware) {
    for (const std::string label : {"gost256", "gost512"}) {
        SCOPED_TRACE(label);
        const zv_eng_ec_key key = hardKey(label);
        ASSERT_NE(key.rec, nullptr);
        const Bytes message = {'t', 'o', 'k', 'e', 'n'};
        // Digest length follows the key width: 32 bytes for 256-bit, 64 for 512-bit.
        const Bytes digest = streebog(message, isWide(label) ? 64 : 32);
        std::size_t sigLen = 0;
        // A null output asks only for the signature length.
        ASSERT_EQ(key.ops->sign(&key, digest.data(), digest.size(), nullptr, &sigLen), 1);
        Bytes sig(sigLen);
        ASSERT_EQ(key.ops->sign(&key, digest.data(), digest.size(), sig.data(), &sigLen), 1)
            << ERR_reason_error_string(ERR_peek_error());
        // Two halves of the key width: 64 bytes for 256-bit, 128 for 512-bit.
        EXPECT_EQ(sigLen, isWide(label) ? 128u : 64u);
        EXPECT_TRUE(nettleVerifies(label, digest, sig));
        EXPECT_EQ(key.ops->verify(&key, digest.data(), digest.size(), sig.data(), sig.size()), 1);
        // Flipping one bit in the s half must make nettle reject the signature.
        sig[3] ^= 1;
        EXPECT_FALSE(nettleVerifies(label, digest, sig));
    }
}

TEST_F(EngineP11HardKey, KeysWithoutPrivateKeyCannotSignDeriveOrInvalidate) {
    const zv_eng_ec_key key = hardKey("gost256", false);
    ASSERT_NE(key.rec, nullptr);
    unsigned char digest[32] = {1}, sig[64];
    std::size_t sigLen = sizeof sig;
    EXPECT_EQ(key.ops->sign(&key, digest, sizeof digest, sig, &sigLen), 0);
    zv_eng_derive_input input{};
    input.pub_len = 64;
    input.ukm_len = 8;
    unsigned char out[32];
    EXPECT_EQ(key.ops->derive_vko(&key, &input, out, sizeof out), 0);
    EXPECT_EQ(reinterpret_cast<const zv_eng_hard_ec_key_ops*>(key.ops)->invalidate(&key), 0);
    EXPECT_EQ(reasons(), std::vector<int>(3, ZV_ENG_R_COULD_NOT_FIND_PRIVATE_KEY));
}

TEST_F(EngineP11HardKey, VkoOnTheTokenMatchesThePeersSide) {
    for (const std::string label : {"gost256", "gost512"}) {
        SCOPED_TRACE(label);
        const std::string peer = isWide(label) ? "peer512" : "peer256";
        const zv_eng_ec_key key = hardKey(label);
        ASSERT_NE(key.rec, nullptr);
        zv_eng_derive_input input{};
        const Bytes peerPub = keyValues(peer).at("public");
        // The token side gets the peer's public key; nettle later takes the peer's private key
        // with the token's public key.
        std::memcpy(input.pub, peerPub.data(), peerPub.size());
        input.pub_len = peerPub.size();
        const Bytes ukm = {0x1d, 0x80, 0x60, 0x3c, 0x85, 0x44, 0xc7, 0x27};
        std::memcpy(input.ukm, ukm.data(), ukm.size());
        input.ukm_len = ukm.size();
        // reset_ comes just before the derivation whose module calls are counted below.
        reset_();
        Bytes kek(32);
        ASSERT_EQ(key.ops->derive_vko(&key, &input, kek.data(), kek.size()), 1)
            << ERR_reason_error_string(ERR_peek_error());
        // The expected key is Streebog-256 over nettle's shared point.
        EXPECT_EQ(kek, streebog(nettleVkoPoint(label, peer, ukm), 32));
        // The derived key lived on the token for this derivation only.
        EXPECT_EQ(callCount_("C_DestroyObject"), 1u);

        // A 16-byte UKM is refused before reaching the token, since C_DeriveKey's count stays at
        // 1.
        input.ukm_len = 16;
        EXPECT_EQ(key.ops->derive_vko(&key, &input, kek.data(), kek.size()), 0);
        EXPECT_EQ(reasons(), std::vector<int>{ZV_ENG_R_WRONG_UKM_LEN});
        EXPECT_EQ(callCount_("C_DeriveKey"), 1u);
    }
}

TEST_F(EngineP11HardKey, KegOnTheTokenMatchesThePeersSide) {
    // 512-bit: the VKO with Streebog-512 over the first 16 UKM bytes reversed.
    const zv_eng_ec_key key = hardKey("gost512");
    ASSERT_NE(key.rec, nullptr);
    zv_eng_derive_input input{};
    const Bytes peerPub = keyValues("peer512").at("public");
    std::memcpy(input.pub, peerPub.data(), peerPub.size());
    input.pub_len = peerPub.size();
    Bytes ukm(32);
    // Random 32-byte UKM; only its first 16 bytes, reversed, feed the expected VKO.
    RAND_bytes(ukm.data(), static_cast<int>(ukm.size()));
    std::memcpy(input.ukm, ukm.data(), ukm.size());
    input.ukm_len = ukm.size();
    Bytes out(64);
    ASSERT_EQ(key.ops->derive_keg(&key, &input, out.data(), out.size()), 1)
        << ERR_reason_error_string(ERR_peek_error());
    // rend() - 16 points at ukm[15], so the range runs ukm[15], ukm[14], ..., ukm[0].
    Bytes reversed(ukm.rend() - 16, ukm.rend());
    EXPECT_EQ(out, streebog(nettleVkoPoint("gost512", "peer512", reversed), 64));
    // A derived value of another length than asked for is refused.
    Bytes wrong(32);
    // A 32-byte output against the 64 bytes derived is refused with WRONG_KEK_LEN.
    EXPECT_EQ(key.ops->derive_keg(&key, &input, wrong.data(), wrong.size()), 0);
    EXPECT_EQ(reasons(), std::vector<int>{ZV_ENG_R_WRONG_KEK_LEN});
}

TEST_F(EngineP11HardKey, KegOnTheTokenMatchesTheEnginesSoftwareKeg) {
    // 256-bit: VKO then KDF_TREE; the peer's side is the engine's own software key.
    const zv_eng_ec_key key = hardKey("gost256");
    ASSERT_NE(key.rec, nullptr);
    const Bytes peerD = keyValues("peer256").at("private");
    // The peer is a software key on the CryptoPro A parameter set, given the fixture's peer scalar
    // below.
    EC_KEY* peer = zv_eng_soft_ec_key_create(NID_id_GostR3410_2012_256, NID_id_GostR3410_2001_CryptoPro_A_ParamSet);
    ASSERT_NE(peer, nullptr);
    keys_.push_back(peer);
    const zv_eng_ec_key soft = zv_eng_get0_ec_key(peer);
    // Fixture scalars are little-endian, hence BN_lebin2bn; the copy is wiped after set_priv_key.
    BIGNUM* d = BN_lebin2bn(peerD.data(), static_cast<int>(peerD.size()), nullptr);
    ASSERT_EQ(zv_eng_soft_ec_key_ops_of(&soft)->set_priv_key(&soft, d), 1);
    BN_clear_free(d);

    Bytes ukm(24);
    RAND_bytes(ukm.data(), static_cast<int>(ukm.size()));
    // Each side gets the other's public key and the same 24-byte UKM, so both should reach one
    // shared value.
    zv_eng_derive_input toToken{}, toSoft{};
    const Bytes peerPub = keyValues("peer256").at("public"), tokenPub = keyValues("gost256").at("public");
    std::memcpy(toToken.pub, peerPub.data(), peerPub.size());
    toToken.pub_len = peerPub.size();
    std::memcpy(toSoft.pub, tokenPub.data(), tokenPub.size());
    toSoft.pub_len = tokenPub.size();
    std::memcpy(toToken.ukm, ukm.data(), ukm.size());
    std::memcpy(toSoft.ukm, ukm.data(), ukm.size());
    toToken.ukm_len = toSoft.ukm_len = ukm.size();
    Bytes onToken(64), inSoftware(64);
    ASSERT_EQ(key.ops->derive_keg(&key, &toToken, onToken.data(), onToken.size()), 1);
    ASSERT_EQ(soft.ops->derive_keg(&soft, &toSoft, inSoftware.data(), inSoftware.size()), 1)
        << ERR_reason_error_string(ERR_peek_error());
    EXPECT_EQ(onToken, inSoftware);
}

TEST_F(EngineP11HardKey, InvalidatedKeyForgetsItsHandleButTheTokenKeepsTheKey) {
    const zv_eng_ec_key key = hardKey("gost256");
    ASSERT_NE(key.rec, nullptr);
    // Invalidation returns 1; afterwards signing fails, yet the private key object is still found
    // on the token.
    EXPECT_EQ(reinterpret_cast<const zv_eng_hard_ec_key_ops*>(key.ops)->invalidate(&key), 1);
    unsigned char digest[32] = {7}, sig[64];
    std::size_t sigLen = sizeof sig;
    EXPECT_EQ(key.ops->sign(&key, digest, sizeof digest, sig, &sigLen), 0);
    EXPECT_NE(findKey("gost256", CKO_PRIVATE_KEY), 0u);
}

// A module that answers digests with one byte changed, as a faulty token would.
CK_FUNCTION_LIST* realList = nullptr;
// Forwards to the real C_Digest and, on success with an output buffer, flips the top bit of the
// first byte. A length-only call with null output passes through unchanged.
CK_RV flippedDigest(CK_SESSION_HANDLE s, CK_BYTE_PTR data, CK_ULONG len, CK_BYTE_PTR out, CK_ULONG_PTR outLen) {
    const CK_RV rv = realList->C_Digest(s, data, len, out, outLen);
    if (rv == CKR_OK && out) out[0] ^= 0x80;
    return rv;
}

TEST_F(EngineP11HardKey, DigestsOnSeveralTokensMustAgree) {
    const Bytes message(100, 'm');
    const CK_SESSION_HANDLE second = openSession("GOST Token 2");
    // A copy of the real function list with only C_Digest replaced; realList is global because a
    // plain function pointer cannot carry it.
    CK_FUNCTION_LIST faulty = *f_;
    realList = f_;
    faulty.C_Digest = flippedDigest;
    struct Case {
        CK_FUNCTION_LIST* secondList;
        bool agrees;
    };
    // First both sessions use the real list and must agree; then the second session uses the
    // altered list.
    for (const Case c : {Case{f_, true}, Case{&faulty, false}}) {
        zv_eng_p11_session other = zv_eng_p11_sess_new(c.secondList, second, false, nullptr);
        zv_eng_digester digester = zv_eng_hard_digester_new(NID_id_GostR3411_2012_256);
        ASSERT_NE(digester.rec, nullptr);
        const auto* ops = reinterpret_cast<const zv_eng_hard_digester_ops*>(digester.ops);
        // Both sessions are added, and the local handle to the second is released at once, so the
        // digester must hold its own reference.
        ASSERT_EQ(ops->add1_p11_sess(&digester, &sess_), 1);
        ASSERT_EQ(ops->add1_p11_sess(&digester, &other), 1);
        zv_eng_p11_sess_release(&other);
        ASSERT_EQ(digester.ops->update(&digester, message.data(), 60), 1);
        // Cloned after 60 of the 100 bytes; both then take the last 40, so each sees the whole
        // message.
        zv_eng_digester copy = digester.ops->clone(&digester);
        ASSERT_NE(copy.rec, nullptr);
        ASSERT_EQ(digester.ops->update(&digester, message.data() + 60, 40), 1);
        ASSERT_EQ(copy.ops->update(&copy, message.data() + 60, 40), 1);
        for (zv_eng_digester* d : {&digester, &copy}) {
            Bytes out(32);
            // With agreeing tokens Final returns 1 and Streebog-256 of the 100 bytes. With the
            // altered list it returns 0 with WRONG_DATA_FROM_TOKEN.
            EXPECT_EQ(d->ops->final(d, out.data(), out.size()), c.agrees ? 1 : 0);
            if (c.agrees)
                EXPECT_EQ(out, streebog(message, 32));
            else
                EXPECT_EQ(reasons(), std::vector<int>{ZV_ENG_R_WRONG_DATA_FROM_TOKEN});
            d->ops->release(d);
        }
    }
    // After every digester is released, only the fixture's own reference to sess_ remains.
    EXPECT_EQ(sess_.rec->refs, 1);
}

}  // namespace
}  // namespace zv_p11_test
