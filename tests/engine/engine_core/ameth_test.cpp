/*
 * Exercises the engine's GOST key ASN.1 methods from outside and from inside: certificate and key
 * fixtures (loaded by name through the engine_core_test helpers) are decoded, printed, re-encoded,
 * compared and checked against a certificate signature, while hand-built SubjectPublicKeyInfo and
 * PKCS#8 structures probe the digest-parameter rules, the accepted private key field forms and the
 * range and size checks. Refusals are checked through popReason, which looks for one reason code
 * in one error library, so several tests clear the error queue right before the call under test.
 * Tests that call the methods or key constructors directly call testEngine first.
 */
#include <gtest/gtest.h>

#include <nettle/gosthash94.h>
#include <nettle/streebog.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <string>

#include "engine/crypto/ec.h"
#include "engine/ec_key.h"
#include "engine/gost_errors.h"
#include "engine/orig/gost_ameth.h"
#include "engine/orig/gost_ameth_internal.h"
#include "engine/orig/gost_asn1.h"
#include "engine/soft/ec_key.h"
#include "test_engine.h"

namespace {

using engine_core_test::Bytes;
using engine_core_test::fromHex;
using engine_core_test::popReason;

// Made with certtool; X and Y as certtool prints them.
const struct Fixture {
    // name is both the fixture's file name for loadCert/loadKey and the gtest instance name; x and
    // y are the coordinates exactly as the printer must emit them, upper-case hex.
    const char *name;
    int nid, paramset, bits;
    const char *x, *y;
} kFixtures[] = {
    {"g256b", 979, 1184, 256, "299C67D50F68966E545C187067337EB374A59A1C858E60B277B8170E91C6214D",
     "3EF9008A740A3B4E95AE45D6E23B3B6DAC308A954E25F74A031BAB342BB4EF4E"},
    {"g256cpa", 979, 840, 256, "846D44C03A7467A16F47019DBF81DB6CA6FB640E01044AB5CF080CE04CBB8480",
     "80BA6C4B2CBFCC561EFB6FB35A34205E96262E614891EA2BAEA07360E677C2A0"},
    {"g512a", 980, 998, 512,
     "C6473D982C48E3FEBF494C51FD1B60C806F39040B282B21A78F05848400ADCDBA1F37150FACA3218DA02EBF24AE8D1172065E7BFBA44ED775B78A3703E4865CE",
     "56FFE575CB581D1E239CB0A9CFB06EBB788AD2EA250DADCACE3C37E49B74C0B192702B0A5ABF62B1E34A6C7C786EDCBDC8FB33BAE199D0048E4B7C1ACF94B894"},
    {"g01a", 811, 840, 256, "F28BFF16475671739C3DC15E52793515BAF0140F9FCEDEC735BAB869DA510555",
     "6378E5E49CE861B48B3DAC440839B81BB3B5CFFA5F025340BCEBFEF735921617"},
    {"g01xcha", 811, 843, 256, "7A176DC56968851AC01C647CC5B9BF0E1E53252FB1B61D101409112758749599",
     "382138B0791E9AE1938526F07134944C5557CBEF6981CF1FA06959C46F1FA6B1"},
};

// Lets gtest show a failing instance by its fixture name instead of a byte dump.
void PrintTo(const Fixture &f, std::ostream *os)
{
    *os << f.name;
}

std::string bioText(BIO *bio)
{
    char *data = nullptr;
    // Memory BIO data is not NUL-terminated, so the returned length, not a terminator, bounds the
    // copy.
    const long len = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(len));
}

Bytes der(const X509_PUBKEY *pub)
{
    unsigned char *p = nullptr;
    // With p null, i2d allocates the buffer itself; a failed encoding returns a length of zero or
    // less and is turned into an empty result below.
    const int len = i2d_X509_PUBKEY(pub, &p);
    Bytes out(p, p + (len > 0 ? len : 0));
    OPENSSL_free(p);
    return out;
}

// The digest a certificate of this key type is signed with, by nettle.
Bytes tbsDigest(X509 *cert, int nid)
{
    unsigned char *tbs = nullptr;
    // i2d_re_X509_tbs re-encodes the to-be-signed part, which is what the signature covers.
    const int len = i2d_re_X509_tbs(cert, &tbs);
    Bytes out;
    // The digest is chosen by key type: 980 uses Streebog-512, 979 Streebog-256, and every other
    // nid nettle's gosthash94cp, each with 32 or 64 output bytes as written.
    if (nid == 980) {
        streebog512_ctx ctx;
        streebog512_init(&ctx);
        streebog512_update(&ctx, static_cast<size_t>(len), tbs);
        out.resize(64);
        streebog512_digest(&ctx, 64, out.data());
    } else if (nid == 979) {
        streebog256_ctx ctx;
        streebog256_init(&ctx);
        streebog256_update(&ctx, static_cast<size_t>(len), tbs);
        out.resize(32);
        streebog256_digest(&ctx, 32, out.data());
    } else {
        gosthash94cp_ctx ctx;
        gosthash94cp_init(&ctx);
        gosthash94cp_update(&ctx, static_cast<size_t>(len), tbs);
        out.resize(32);
        gosthash94cp_digest(&ctx, 32, out.data());
    }
    OPENSSL_free(tbs);
    return out;
}

// Parameterized over kFixtures; each instance runs both certificate tests on one key.
class EngineCoreCertificates : public ::testing::TestWithParam<Fixture> {};

TEST_P(EngineCoreCertificates, PublicKeyDecodesPrintsAndRoundTrips)
{
    const Fixture &f = GetParam();
    X509 *cert = engine_core_test::loadCert(f.name);
    ASSERT_NE(cert, nullptr) << ERR_error_string(ERR_get_error(), nullptr);
    // Errors are printed before the assertion because X509_get_pubkey failure inside the engine's
    // decoder is otherwise only visible on the queue.
    EVP_PKEY *pkey = X509_get_pubkey(cert);
    if (pkey == nullptr)
        ERR_print_errors_fp(stderr);
    ASSERT_NE(pkey, nullptr);
    EXPECT_EQ(EVP_PKEY_get_base_id(pkey), f.nid);
    EXPECT_EQ(EVP_PKEY_get_bits(pkey), f.bits);
    EXPECT_EQ(EVP_PKEY_get_security_bits(pkey), f.bits);
    // The maximum signature size is twice the coordinate size, so bits / 4 bytes: 64 for a 256-bit
    // key, 128 for a 512-bit one.
    EXPECT_EQ(EVP_PKEY_get_size(pkey), f.bits / 4);
    // EVP_PKEY_get0 hands back the engine's EC_KEY, whose group name is the parameter set's nid.
    const EC_KEY *ec = static_cast<const EC_KEY *>(EVP_PKEY_get0(pkey));
    EXPECT_EQ(EC_GROUP_get_curve_name(EC_KEY_get0_group(ec)), f.paramset);

    BIO *out = BIO_new(BIO_s_mem());
    ASSERT_EQ(EVP_PKEY_print_public(out, pkey, 0, nullptr), 1);
    const std::string printed = bioText(out);
    // The trailing newline makes the match fail if the printer adds digits or pads the coordinate.
    EXPECT_NE(printed.find(std::string("X:") + f.x + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find(std::string("Y:") + f.y + "\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find(std::string("Parameter set: ") + OBJ_nid2ln(f.paramset)), std::string::npos);
    BIO_free(out);

    // Encoding gives back the certificate's own SubjectPublicKeyInfo.
    X509_PUBKEY *reencoded = nullptr;
    // X509_PUBKEY_set encodes through the engine's public key encoder; equality with the
    // certificate's own DER shows the encoding is canonical, parameters included.
    ASSERT_EQ(X509_PUBKEY_set(&reencoded, pkey), 1);
    EXPECT_EQ(der(reencoded), der(X509_get_X509_PUBKEY(cert)));
    unsigned char *p = nullptr;
    const int len = i2d_PUBKEY(pkey, &p);
    const unsigned char *q = p;
    // Round trip through the generic DER PUBKEY form; q advances past the parsed bytes while p
    // keeps the start for OPENSSL_free.
    EVP_PKEY *back = d2i_PUBKEY(nullptr, &q, len);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(back, pkey), 1);
    EVP_PKEY_free(back);
    OPENSSL_free(p);
    X509_PUBKEY_free(reencoded);

    // certtool's signature of the certificate verifies with the decoded key.
    const ASN1_BIT_STRING *sig = nullptr;
    X509_get0_signature(&sig, nullptr, cert);
    const Bytes digest = tbsDigest(cert, f.nid);
    // Verification goes straight to the engine key object's verify op with the raw signature bits,
    // bypassing the EVP signing layers, so only the key and digest are under test.
    zv_eng_ec_key object = zv_eng_get0_ec_key(ec);
    EXPECT_EQ(object.ops->verify(&object, digest.data(), digest.size(), sig->data, static_cast<size_t>(sig->length)),
              1);
    EVP_PKEY_free(pkey);
    X509_free(cert);
}

TEST_P(EngineCoreCertificates, PrivateKeyDecodesToTheCertificatesKey)
{
    const Fixture &f = GetParam();
    X509 *cert = engine_core_test::loadCert(f.name);
    EVP_PKEY *priv = engine_core_test::loadKey(f.name);
    ASSERT_NE(cert, nullptr);
    ASSERT_NE(priv, nullptr) << ERR_error_string(ERR_get_error(), nullptr);
    EXPECT_EQ(EVP_PKEY_get_base_id(priv), f.nid);
    // The private key must match the certificate's public key, which checks that decoding the
    // private key derives the same point.
    EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(cert), priv), 1);

    // Encoding and decoding again keeps the key.
    PKCS8_PRIV_KEY_INFO *p8 = EVP_PKEY2PKCS8(priv);
    ASSERT_NE(p8, nullptr);
    const unsigned char *field = nullptr;
    int fieldLen = 0;
    // Only the private key field is fetched; the other outputs are not needed.
    PKCS8_pkey_get0(nullptr, &field, &fieldLen, nullptr, p8);
    // The encoder writes the key as an OCTET STRING with a two-byte header: 2 + 32 = 34 bytes for
    // 256 bits, 2 + 64 = 66 for 512, both within short-form length.
    EXPECT_EQ(fieldLen, 2 + f.bits / 8);
    EXPECT_EQ(field[0], V_ASN1_OCTET_STRING);
    // Decoding the structure just produced must give back the same scalar, compared as BIGNUMs.
    EVP_PKEY *again = EVP_PKCS82PKEY(p8);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(BN_cmp(EC_KEY_get0_private_key(static_cast<const EC_KEY *>(EVP_PKEY_get0(again))),
                     EC_KEY_get0_private_key(static_cast<const EC_KEY *>(EVP_PKEY_get0(priv)))),
              0);
    EVP_PKEY_free(again);
    PKCS8_PRIV_KEY_INFO_free(p8);
    EVP_PKEY_free(priv);
    X509_free(cert);
}

// Instance names come from the fixture names so failures read as g256b, g512a and so on.
INSTANTIATE_TEST_SUITE_P(Fixtures, EngineCoreCertificates, ::testing::ValuesIn(kFixtures),
                         [](const auto &info) { return std::string(info.param.name); });

// A SubjectPublicKeyInfo of a fresh key on paramset, with the given digest
// parameter (NID_undef: none), decoded again by d2i_PUBKEY and, since OpenSSL
// drops the method's errors there, by the method itself into *direct.
EVP_PKEY *decodeHandMade(int nid, int paramset, int digest, int *direct)
{
    // A fresh key is generated each call, so only the structure, not the key bytes, is fixed.
    engine_core_test::testEngine();
    // A null key or failed keygen returns before *direct is written, leaving the caller's initial
    // value.
    EC_KEY *key = zv_eng_soft_ec_key_create(nid, paramset);
    if (key == nullptr || !zv_eng_ec_keygen(key))
        return nullptr;
    size_t len = 0;
    // The first call, with a null buffer, only reports the needed length; the second fills a
    // buffer of that size.
    zv_eng_public_key_to_buf(key, nullptr, &len);
    Bytes pub(len);
    zv_eng_public_key_to_buf(key, pub.data(), &len);
    EC_KEY_free(key);

    GOST_KEY_PARAMS *gkp = GOST_KEY_PARAMS_new();
    gkp->key_params = OBJ_nid2obj(paramset);
    if (digest != NID_undef)
        gkp->hash_alg = OBJ_nid2obj(digest);
    ASN1_STRING *params = ASN1_STRING_new();
    // params->data starts null, so i2d allocates it; the sequence encoding becomes the algorithm
    // parameter.
    params->length = i2d_GOST_KEY_PARAMS(gkp, &params->data);
    params->type = V_ASN1_SEQUENCE;
    GOST_KEY_PARAMS_free(gkp);
    ASN1_OCTET_STRING *octet = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(octet, pub.data(), static_cast<int>(pub.size()));
    unsigned char *bits = nullptr;
    // The public key bits hold a DER OCTET STRING wrapping the raw point bytes, not the raw bytes
    // themselves.
    const int bitsLen = i2d_ASN1_OCTET_STRING(octet, &bits);
    ASN1_OCTET_STRING_free(octet);
    X509_PUBKEY *spki = X509_PUBKEY_new();
    // set0 hands params and bits to spki, so they are freed with it below and not separately.
    X509_PUBKEY_set0_param(spki, OBJ_nid2obj(nid), V_ASN1_SEQUENCE, params, bits, bitsLen);
    const Bytes encoded = der(spki);
    EVP_PKEY *target = EVP_PKEY_new();
    // Clearing first means any reason found afterwards came from this direct decode.
    ERR_clear_error();
    *direct = pub_decode_gost_ec(target, spki);
    EVP_PKEY_free(target);
    X509_PUBKEY_free(spki);
    const unsigned char *p = encoded.data();
    // Decodes the same DER through OpenSSL's public path; the caller expects both paths to agree.
    return d2i_PUBKEY(nullptr, &p, static_cast<long>(encoded.size()));
}

TEST(EngineCoreKeyParams, DigestParameterRules)
{
    // Each row gives key type, parameter set and digest parameter (NID_undef: none) with the
    // expected verdict, which both decoding paths must reach.
    const struct {
        int nid, paramset, digest;
        bool accepted;
    } cases[] = {
        {811, 840, NID_undef, false}, {811, 840, 822, true},        {979, 1148, NID_undef, true},
        {979, 1148, 982, true},       {979, 1184, 982, false},      {979, 1184, NID_undef, true},
        {979, 840, 983, false},       {979, 840, 982, true},        {980, 998, 982, false},
        {980, 1149, 983, true},       {811, 844, 822, true},        {980, 999, NID_undef, true},
    };
    for (const auto &c : cases) {
        int direct = -1;
        EVP_PKEY *pkey = decodeHandMade(c.nid, c.paramset, c.digest, &direct);
        EXPECT_EQ(pkey != nullptr, c.accepted) << c.nid << "/" << c.paramset << "/" << c.digest;
        // The direct decode returns exactly 1 or 0, never another value, for every row.
        EXPECT_EQ(direct, c.accepted ? 1 : 0);
        if (!c.accepted) {
            // Refusals must carry this reason; popReason also removes it from the queue for the
            // next row.
            EXPECT_TRUE(popReason(zv_eng_gost_error_lib(), ZV_GOST_R_BAD_KEY_PARAMETERS_FORMAT));
        }
        EVP_PKEY_free(pkey);
    }
}

TEST(EngineCoreKeyParams, EncodingNamesTheDigestOnlyWhereAllowed)
{
    const struct {
        int nid, paramset, digest;
    } cases[] = {{979, 1184, NID_undef}, {979, 840, 982}, {980, 998, 983}, {811, 843, 822}, {979, 1186, NID_undef}};
    // Rows list, for each key type and parameter set, the digest the encoder must name, or
    // NID_undef where it must leave it out.
    engine_core_test::testEngine();
    for (const auto &c : cases) {
        EVP_PKEY *pkey = EVP_PKEY_new();
        ASSERT_EQ(EVP_PKEY_assign(pkey, c.nid, zv_eng_soft_ec_key_create(c.nid, c.paramset)), 1);
        // encode_gost_algor_params is called directly so the raw parameter sequence can be parsed
        // back with d2i_GOST_KEY_PARAMS.
        ASN1_STRING *params = encode_gost_algor_params(pkey);
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(params->type, V_ASN1_SEQUENCE);
        const unsigned char *p = params->data;
        GOST_KEY_PARAMS *gkp = d2i_GOST_KEY_PARAMS(nullptr, &p, params->length);
        ASSERT_NE(gkp, nullptr);
        EXPECT_EQ(OBJ_obj2nid(gkp->key_params), c.paramset);
        // An absent hash_alg is compared as NID_undef, so a row without a digest fails if one is
        // written.
        EXPECT_EQ(gkp->hash_alg ? OBJ_obj2nid(gkp->hash_alg) : NID_undef, c.digest) << c.paramset;
        // No row expects cipher parameters to be written.
        EXPECT_EQ(gkp->cipher_params, nullptr);
        GOST_KEY_PARAMS_free(gkp);
        ASN1_STRING_free(params);
        EVP_PKEY_free(pkey);
    }
}

// A private key field for the g256b key (d little-endian below) as a PKCS#8
// structure, decoded through the methods.
EVP_PKEY *decodePrivateField(const Bytes &field)
{
    // The parameters name only set 1184 with no digest, matching the g256b key, so every test
    // through this helper varies only the field.
    GOST_KEY_PARAMS *gkp = GOST_KEY_PARAMS_new();
    gkp->key_params = OBJ_nid2obj(1184);
    ASN1_STRING *params = ASN1_STRING_new();
    params->length = i2d_GOST_KEY_PARAMS(gkp, &params->data);
    params->type = V_ASN1_SEQUENCE;
    GOST_KEY_PARAMS_free(gkp);
    // The copy is handed over to p8 by PKCS8_pkey_set0 and freed with it, so the caller's field
    // stays untouched.
    unsigned char *copy = static_cast<unsigned char *>(OPENSSL_memdup(field.data(), field.size()));
    PKCS8_PRIV_KEY_INFO *p8 = PKCS8_PRIV_KEY_INFO_new();
    // Key type 979, version 0, with the parameters and copied field owned by p8 from here on.
    PKCS8_pkey_set0(p8, OBJ_nid2obj(979), 0, V_ASN1_SEQUENCE, params, copy, static_cast<int>(field.size()));
    EVP_PKEY *pkey = EVP_PKCS82PKEY(p8);
    PKCS8_PRIV_KEY_INFO_free(p8);
    return pkey;
}

std::string privateHex(const EVP_PKEY *pkey)
{
    // BN_bn2hex gives upper-case big-endian hex without leading zero bytes, the form the
    // expectations are written in.
    char *hex = BN_bn2hex(EC_KEY_get0_private_key(static_cast<const EC_KEY *>(EVP_PKEY_get0(pkey))));
    std::string s(hex);
    OPENSSL_free(hex);
    return s;
}

// A whole PKCS#8 structure decoded through the methods is refused with
// "invalid paramset", as every malformed key is.
testing::AssertionResult refusedAsInvalidParamset(const Bytes &pkcs8)
{
    // A blob that is not even PKCS#8 fails separately so it cannot pass as a refusal.
    const unsigned char *p = pkcs8.data();
    PKCS8_PRIV_KEY_INFO *info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(pkcs8.size()));
    if (info == nullptr)
        return testing::AssertionFailure() << "not a PKCS#8 structure";
    // Cleared so that a stale reason cannot satisfy the check below.
    ERR_clear_error();
    EVP_PKEY *pkey = EVP_PKCS82PKEY(info);
    const bool decoded = pkey != nullptr;
    EVP_PKEY_free(pkey);
    PKCS8_PRIV_KEY_INFO_free(info);
    if (decoded)
        return testing::AssertionFailure() << "decoded";
    // popReason both tests for and removes the reason; a different reason reports the third
    // failure message.
    if (!popReason(zv_eng_gost_error_lib(), ZV_GOST_R_INVALID_PARAMSET))
        return testing::AssertionFailure() << "refused for another reason";
    return testing::AssertionSuccess();
}

TEST(EngineCorePrivateKey, FieldFormats)
{
    engine_core_test::testEngine();
    // d of g256b, as certtool prints it (big-endian).
    const std::string dHex = "E4EBA956220D9E30F28D997C532D0E784197B0BD60E5C6948769704171E836C7";
    const Bytes dBe = fromHex(dHex);
    // The field forms store the scalar little-endian, so the big-endian text is reversed once
    // here.
    const Bytes dLe(dBe.rbegin(), dBe.rend());
    // A 32-byte little-endian mask of value 2: only the first byte is set.
    Bytes two(32, 0);
    two[0] = 2;
    // INTEGER tag with length 30 plus 30 bytes makes exactly 32 bytes, which the decoder takes as
    // a raw little-endian key; reversed it reads 1E1D...0201 1E02, the expected value below.
    Bytes integer = {0x02, 0x1E};
    for (int i = 0; i < 30; ++i)
        integer.push_back(static_cast<unsigned char>(i + 1));
    // 33 bytes here, not 32, so this one is read as an INTEGER: length 31 with content 7F followed
    // by thirty 11 bytes, taken big-endian.
    Bytes bigInteger = {0x02, 0x1F, 0x7F};
    for (int i = 0; i < 30; ++i)
        bigInteger.push_back(0x11);

    Bytes octet = {0x04, 0x20};
    octet.insert(octet.end(), dLe.begin(), dLe.end());
    // Key followed by one mask, 64 bytes; the expected value is d times the mask modulo q, that is
    // 2d mod q.
    Bytes masked = dLe;
    masked.insert(masked.end(), two.begin(), two.end());
    // SEQUENCE of length 0x44 = 68: two OCTET STRINGs of 2 + 32 bytes each, the key first and 32
    // bytes of 0x55 second; the expectation is d itself.
    Bytes maskedSeq = {0x30, 0x44, 0x04, 0x20};
    maskedSeq.insert(maskedSeq.end(), dLe.begin(), dLe.end());
    maskedSeq.insert(maskedSeq.end(), {0x04, 0x20});
    maskedSeq.insert(maskedSeq.end(), 32, 0x55);
    // Same as the octet case with its tag changed to 0x05, a first byte none of the forms use.
    Bytes badTag = octet;
    badTag[0] = 0x05;

    // 2d mod q, by OpenSSL on the key's group.
    BIGNUM *d = nullptr, *q = BN_new(), *twice = BN_new();
    BN_hex2bn(&d, dHex.c_str());
    BN_hex2bn(&q, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6C611070995AD10045841B09B761B893");
    BN_CTX *ctx = BN_CTX_new();
    // d + d mod q is 2d mod q without needing a multiplication with the mask.
    BN_mod_add(twice, d, d, q, ctx);
    char *twiceHex = BN_bn2hex(twice);
    const std::string twiceText = twiceHex;
    OPENSSL_free(twiceHex);
    BN_CTX_free(ctx);
    BN_free(d);
    BN_free(q);
    BN_free(twice);

    // An empty expected string marks a field the decoder must refuse with the invalid-paramset
    // reason.
    const struct {
        const char *what;
        Bytes field;
        std::string expected; // empty: refused
    } cases[] = {
        {"little-endian octet string", octet, dHex},
        {"raw key and one mask", masked, twiceText},
        {"raw key", dLe, dHex},
        {"32-byte INTEGER read as raw", integer, "1E1D1C1B1A191817161514131211100F0E0D0C0B0A0908070605040302011E02"},
        {"INTEGER", bigInteger, "7F111111111111111111111111111111111111111111111111111111111111"},
        {"masked key structure", maskedSeq, dHex},
        {"unknown first byte", badTag, ""},
    };
    // Each row clears the queue first so a reason left by an earlier row cannot be popped for this
    // one.
    for (const auto &c : cases) {
        ERR_clear_error();
        EVP_PKEY *pkey = decodePrivateField(c.field);
        // Refused rows must give a null key and the invalid-paramset reason together.
        if (c.expected.empty()) {
            EXPECT_EQ(pkey, nullptr) << c.what;
            EXPECT_TRUE(popReason(zv_eng_gost_error_lib(), ZV_GOST_R_INVALID_PARAMSET)) << c.what;
        } else {
            ASSERT_NE(pkey, nullptr) << c.what << ": " << ERR_error_string(ERR_get_error(), nullptr);
            EXPECT_EQ(privateHex(pkey), c.expected) << c.what;
        }
        EVP_PKEY_free(pkey);
    }
}

// A private key is a number from 1 to q - 1 in every field form; anything else
// is refused rather than taken one way by signing and another by the public key.
TEST(EngineCorePrivateKey, ValueOutsideTheGroupOrderIsRefused)
{
    engine_core_test::testEngine();
    // q of g256b and q - 1, little-endian.
    const Bytes q = fromHex("93B861B7091B844500D15A997010616CFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    // q is little-endian, so its lowest byte is first: 0x93 becomes 0x92, giving q - 1 without a
    // borrow.
    Bytes qMinusOne = q;
    qMinusOne.front() = 0x92;
    // q - 1 is the largest accepted value; q, zero and a negative INTEGER all lie outside 1 to q -
    // 1.
    const struct {
        const char *what;
        Bytes field;
        bool accepted;
    } cases[] = {
        {"q - 1", qMinusOne, true},
        {"q", q, false},
        {"zero", Bytes(32, 0), false},
        {"negative INTEGER", {0x02, 0x01, 0xFF}, false},
    };
    for (const auto &c : cases) {
        ERR_clear_error();
        EVP_PKEY *pkey = decodePrivateField(c.field);
        EXPECT_EQ(pkey != nullptr, c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_TRUE(popReason(zv_eng_gost_error_lib(), ZV_GOST_R_INVALID_PARAMSET)) << c.what;
        }
        EVP_PKEY_free(pkey);
    }

    // Found by fuzzing: a 2012-512 key on set C (q below 2^510) whose raw
    // field is above 2^510; it signed with all of d, and its public key
    // was made from the bits below 2^510, so its signatures did not verify.
    const Bytes pkcs8 = fromHex("3068020100302106082A85030701010102301506092A850307010201020306082A850307010102030440"
                                "4E3C9F05D2109B05090B421C3C5AFAA56402324380C888699EA3F20CFF3B0220FDE8F510C6A5EA47"
                                "B20C919A2A82BC5CD5E80F635BAAA79BD7E7DF9EA5B1C679");
    // The blob must parse as PKCS#8 and then be refused with the invalid-paramset reason, not
    // merely fail.
    EXPECT_TRUE(refusedAsInvalidParamset(pkcs8));
}

// A key type fixes its curve's size: a parameter set of the other size is
// refused, so a key's sizes always agree with its type's.
TEST(EngineCoreKeyParams, ParameterSetOfTheOtherSizeIsRefused)
{
    engine_core_test::testEngine();
    // Each pair puts a key type on a parameter set of the other size; creation must fail with the
    // invalid-paramset reason.
    const struct {
        int nid, paramset;
    } pairs[] = {{979, 998}, {811, 1149}, {980, 840}, {980, 1184}};
    for (const auto &p : pairs) {
        ERR_clear_error();
        EC_KEY *key = zv_eng_soft_ec_key_create(p.nid, p.paramset);
        EXPECT_EQ(key, nullptr) << p.nid << "/" << p.paramset;
        EXPECT_TRUE(popReason(zv_eng_gost_error_lib(), ZV_GOST_R_INVALID_PARAMSET)) << p.nid << "/" << p.paramset;
        // EC_KEY_free accepts null, so this only matters if creation wrongly succeeded.
        EC_KEY_free(key);
    }

    // Found by fuzzing: a 2012-256 key on the 512-bit set A, its field an
    // INTEGER longer than 32 bytes; it decoded and could not be encoded again.
    const Bytes pkcs8 = fromHex("3041020100301706082A85030701010101300B06092A8503070102010202042302212500E4EBA956220D"
                                "9E30F28D997C532D0E784197B0BD60E5C6948769704171E836C7");
    // As above, refused with the invalid-paramset reason rather than decoded.
    EXPECT_TRUE(refusedAsInvalidParamset(pkcs8));
}

TEST(EngineCoreKeyMethods, PrintingIndents)
{
    EVP_PKEY *priv = engine_core_test::loadKey("g256b");
    ASSERT_NE(priv, nullptr);
    BIO *out = BIO_new(BIO_s_mem());
    // With indent 4 the heading gets four spaces and the coordinates seven, indent plus three.
    ASSERT_EQ(EVP_PKEY_print_public(out, priv, 4, nullptr), 1);
    EXPECT_EQ(bioText(out), std::string("    Public key:\n       X:299C67D50F68966E545C187067337EB374A59A1C858E60B277B8170E91C6214D\n"
                                        "       Y:3EF9008A740A3B4E95AE45D6E23B3B6DAC308A954E25F74A031BAB342BB4EF4E\n"
                                        "    Parameter set: ") +
                                OBJ_nid2ln(1184) + "\n");
    BIO_reset(out);
    // The private print uses indent 2 and must begin with the private scalar line followed by the
    // public key heading.
    ASSERT_EQ(EVP_PKEY_print_private(out, priv, 2, nullptr), 1);
    // rfind from position 0 can only match at the start, so the result is 0 exactly when the
    // output begins with this text.
    EXPECT_EQ(bioText(out).rfind("  Private key: E4EBA956220D9E30F28D997C532D0E784197B0BD60E5C6948769704171E836C7\n"
                                 "  Public key:\n",
                                 0),
              0u);
    BIO_free(out);
    EVP_PKEY_free(priv);
}

TEST(EngineCoreKeyMethods, ParametersCopyCompareAndDefaultDigest)
{
    EVP_PKEY *from = engine_core_test::loadKey("g512a");
    ASSERT_NE(from, nullptr);
    int md = 0;
    // A return of 2 means the digest is mandatory for the key, not just a default; for g512a it
    // must be 983.
    EXPECT_EQ(EVP_PKEY_get_default_digest_nid(from, &md), 2);
    EXPECT_EQ(md, 983);

    EVP_PKEY *to = EVP_PKEY_new();
    ASSERT_EQ(EVP_PKEY_set_type(to, 980), 1);
    EXPECT_EQ(EVP_PKEY_missing_parameters(to), 1);
    // to has type 980 but no parameters until they are copied; copying brings parameters only, so
    // the private key stays null.
    ASSERT_EQ(EVP_PKEY_copy_parameters(to, from), 1);
    EXPECT_EQ(EVP_PKEY_missing_parameters(to), 0);
    EXPECT_EQ(EVP_PKEY_parameters_eq(to, from), 1);
    EXPECT_EQ(EC_KEY_get0_private_key(static_cast<const EC_KEY *>(EVP_PKEY_get0(to))), nullptr);

    EVP_PKEY *other = engine_core_test::loadKey("g256b");
    // A 256-bit key's parameters must not compare equal to the 512-bit ones.
    EXPECT_NE(EVP_PKEY_parameters_eq(other, from), 1);

    // PKCS#7 signer algorithms name the key's digest and the key type.
    PKCS7_SIGNER_INFO *si = PKCS7_SIGNER_INFO_new();
    // The PKCS#7 signing control fills the signer info's algorithms: digest 983 and signature
    // algorithm 980 for this key.
    EXPECT_EQ(zv_eng_ameth_ctrl(from, ASN1_PKEY_CTRL_PKCS7_SIGN, 0, si), 1);
    X509_ALGOR *digestAlg = nullptr, *sigAlg = nullptr;
    PKCS7_SIGNER_INFO_get0_algs(si, nullptr, &digestAlg, &sigAlg);
    EXPECT_EQ(OBJ_obj2nid(digestAlg->algorithm), 983);
    EXPECT_EQ(OBJ_obj2nid(sigAlg->algorithm), 980);
    PKCS7_SIGNER_INFO_free(si);
    // An unknown control returns -2, OpenSSL's value for an unsupported control.
    EXPECT_EQ(zv_eng_ameth_ctrl(from, 9999, 0, nullptr), -2);

    EVP_PKEY_free(other);
    EVP_PKEY_free(to);
    EVP_PKEY_free(from);
}

TEST(EngineCoreKeyMethods, RegistrationRefusesOtherNids)
{
    // m starts as a non-null dummy that is never dereferenced, so the test can see the refusal
    // reset it to null.
    EVP_PKEY_ASN1_METHOD *m = reinterpret_cast<EVP_PKEY_ASN1_METHOD *>(1);
    EXPECT_EQ(zv_eng_register_ameth_gost(NID_X9_62_id_ecPublicKey, &m, "x", "y"), 0);
    EXPECT_EQ(m, nullptr);
}

} // namespace
