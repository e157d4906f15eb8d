// GOST key operations through EVP: keys made by GnuTLS certtool, signing
// checked against GnuTLS, control strings, generation, key agreement and
// key transport.
#include <gtest/gtest.h>

#include <ostream>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "cipher_helpers.h"
#include "engine/engine_errors.h"
#include "engine/gost_errors.h"
#include "engine/orig/gost_asn1.h"
#include "engine/orig/gost_pmeth.h"

using namespace zv_test;

namespace {

// Deleters let unique_ptr free keys and key contexts on every path, including the throws in these
// helpers.
struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

std::string fixture_path(const char *name)
{
    // Joins the ZV_TEST_DATA_DIR macro and the file name with '/'.
    return std::string(ZV_TEST_DATA_DIR) + "/" + name;
}

Pkey load_key(const char *name)
{
    engine();
    // No password callback is given, so the key files must be unencrypted PEM. A file that fails
    // to open gives a null key and the throw below.
    BIO *bio = BIO_new_file(fixture_path(name).c_str(), "r");
    EVP_PKEY *key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (key == nullptr)
        throw std::runtime_error(std::string("cannot load ") + name);
    return Pkey(key);
}

// A new key pair on the parameters of like.
Pkey generate_like(EVP_PKEY *like)
{
    // A context made from an existing key takes its type and parameters. Any failure, a null
    // context included, throws.
    PkeyCtx ctx(EVP_PKEY_CTX_new(like, nullptr));
    EVP_PKEY *key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &key) <= 0)
        throw std::runtime_error("keygen");
    return Pkey(key);
}

Bytes sign(EVP_PKEY *key, const Bytes &digest)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr));
    size_t len = 0;
    // The first call, with a null buffer, only reports the signature length. The second signs, and
    // len is then trimmed to what was written.
    if (EVP_PKEY_sign_init(ctx.get()) <= 0 || EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()) <= 0)
        throw std::runtime_error("sign size");
    Bytes sig(len);
    if (EVP_PKEY_sign(ctx.get(), sig.data(), &len, digest.data(), digest.size()) <= 0)
        throw std::runtime_error("sign");
    sig.resize(len);
    return sig;
}

int verify(EVP_PKEY *key, const Bytes &sig, const Bytes &digest)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr));
    // Returns -1 when init fails, otherwise EVP_PKEY_verify's result: 1 for a valid signature, 0
    // for a mismatch, negative for an error.
    if (EVP_PKEY_verify_init(ctx.get()) <= 0)
        return -1;
    return EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), digest.data(), digest.size());
}

// The signature GnuTLS makes over digest with the same key file.
Bytes gnutls_sign(const char *file, gnutls_sign_algorithm_t alg, const Bytes &digest)
{
    // Reads the whole PEM file into memory for GnuTLS. The import uses no password and no flags.
    std::ifstream in(fixture_path(file));
    std::stringstream text;
    text << in.rdbuf();
    const std::string pem = text.str();
    gnutls_datum_t data = {reinterpret_cast<unsigned char *>(const_cast<char *>(pem.data())),
                           static_cast<unsigned>(pem.size())};
    gnutls_privkey_t key;
    gnutls_privkey_init(&key);
    if (gnutls_privkey_import_x509_raw(key, &data, GNUTLS_X509_FMT_PEM, nullptr, 0) < 0)
        throw std::runtime_error("gnutls import");
    gnutls_datum_t hash = {const_cast<unsigned char *>(digest.data()), static_cast<unsigned>(digest.size())};
    gnutls_datum_t sig = {nullptr, 0};
    // Signs the digest as given, with no further hashing, so both libraries sign the same bytes.
    const int rc = gnutls_privkey_sign_hash2(key, alg, 0, &hash, &sig);
    gnutls_privkey_deinit(key);
    if (rc < 0)
        throw std::runtime_error(std::string("gnutls sign: ") + gnutls_strerror(rc));
    Bytes out(sig.data, sig.data + sig.size);
    // The signature buffer belongs to GnuTLS, so it is copied out and then released with
    // gnutls_free.
    gnutls_free(sig.data);
    return out;
}

// sig_len is the signature length in bytes, and the digest used is half of it.
struct KeyFile {
    const char *file;
    int nid;
    size_t sig_len;
    gnutls_sign_algorithm_t peer_alg;
};

void PrintTo(const KeyFile &c, std::ostream *os)
{
    *os << c.file;
}


const KeyFile key_files[] = {
    {"gost12-256-key.pem", NID_id_GostR3410_2012_256, 64, GNUTLS_SIGN_GOST_256},
    {"gost12-512-key.pem", NID_id_GostR3410_2012_512, 128, GNUTLS_SIGN_GOST_512},
    {"gost01-key.pem", NID_id_GostR3410_2001, 64, GNUTLS_SIGN_GOST_94},
};

class CerttoolKeys : public ::testing::TestWithParam<KeyFile> {};

TEST_P(CerttoolKeys, SignaturesVerifyBothWays)
{
    const KeyFile &k = GetParam();
    Pkey key = load_key(k.file);
    ASSERT_EQ(EVP_PKEY_get_base_id(key.get()), k.nid);
    // For example, a 64-byte signature gives a 32-byte digest and a 128-byte one a 64-byte digest.
    const Bytes digest = pattern(k.sig_len / 2);

    const Bytes ours = sign(key.get(), digest);
    ASSERT_EQ(ours.size(), k.sig_len);
    EXPECT_EQ(verify(key.get(), ours, digest), 1);
    Bytes flipped = ours;
    flipped[5] ^= 0x40;
    // A flipped bit must be reported as a mismatch (0), not an error, and must leave the error
    // queue empty.
    EXPECT_EQ(verify(key.get(), flipped, digest), 0);
    EXPECT_TRUE(drain_errors().empty());

    // GnuTLS's signature on the same file must verify with the engine.
    EXPECT_EQ(verify(key.get(), gnutls_sign(k.file, k.peer_alg, digest), digest), 1);
}

// Each case is named by its NID number, because file names contain '-' and '.'.
INSTANTIATE_TEST_SUITE_P(EngineKeyOps, CerttoolKeys, ::testing::ValuesIn(key_files),
                         [](const auto &info) { return std::to_string(info.param.nid); });

TEST(EngineKeyOps, SignReportsSizeAndRefusesShortBuffers)
{
    Pkey key = load_key("gost12-512-key.pem");
    PkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    ASSERT_GT(EVP_PKEY_sign_init(ctx.get()), 0);
    const Bytes digest = pattern(64);
    size_t len = 0;
    // The size query fills in 128 for a 512-bit key.
    ASSERT_EQ(EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()), 1);
    EXPECT_EQ(len, 128u);
    Bytes sig(100);
    len = sig.size();
    // A 100-byte buffer is below the reported 128 and is refused.
    EXPECT_LE(EVP_PKEY_sign(ctx.get(), sig.data(), &len, digest.data(), digest.size()), 0);
    EXPECT_TRUE(engine_error_queued(ZV_ENG_R_BUFFER_TOO_SMALL));
}

struct CtrlStrCase {
    int nid;
    const char *type;
    const char *value;
    // Expected return of EVP_PKEY_CTX_ctrl_str. In the table, 1 is accepted, 0 is a value naming
    // nothing and -2 is a control the key type refuses.
    int result;
    int paramset;  // expected paramset_nid, 0 = not checked
    int transport; // expected transport_nid, 0 = not checked
};

const CtrlStrCase ctrl_str_cases[] = {
    {NID_id_GostR3410_2012_256, "paramset", "b", 1, 1184, 0},
    {NID_id_GostR3410_2012_256, "paramset", "XA", 0, 0, 0},
    {NID_id_GostR3410_2001, "paramset", "XA", 1, 843, 0},
    {NID_id_GostR3410_2001, "paramset", "Q", 0, 0, 0},
    {NID_id_GostR3410_2012_512, "paramset", "C", 1, 1149, 0},
    {NID_id_GostR3410_2012_256, "paramset", "id-GostR3410-2001-CryptoPro-B-ParamSet", 1, 841, 0},
    {NID_id_GostR3410_2012_256, "cipher", "kuznyechik-ctr-acpkm-omac", 1, 0, 1013},
    {NID_id_GostR3410_2012_512, "cipher", "magma", 1, 0, 1188},
    {NID_id_GostR3410_2001, "cipher", "magma", -2, 0, 0},
    {NID_id_GostR3410_2012_256, "ukmhex", "0102030405060708", 1, 0, 0},
    {NID_id_GostR3410_2012_256, "unknown", "1", -2, 0, 0},
};

TEST(EngineKeyOps, ControlStrings)
{
    engine();
    for (const auto &c : ctrl_str_cases) {
        SCOPED_TRACE(std::string(c.type) + "=" + c.value + " on " + std::to_string(c.nid));
        // A fresh context per case, so no setting carries over from the previous one.
        PkeyCtx ctx(EVP_PKEY_CTX_new_id(c.nid, nullptr));
        ASSERT_TRUE(ctx);
        ASSERT_GT(EVP_PKEY_paramgen_init(ctx.get()), 0);
        EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), c.type, c.value), c.result);
        // Reads the engine's own context data to check which NIDs the control stored.
        const auto *data = static_cast<const gost_ec_pkey_ctx *>(EVP_PKEY_CTX_get_data(ctx.get()));
        if (c.paramset != 0) {
            EXPECT_EQ(data->paramset_nid, c.paramset);
        }
        if (c.transport != 0) {
            EXPECT_EQ(data->transport_nid, c.transport);
        }
        // Values that name nothing are refused without an error.
        if (c.result == 0) {
            EXPECT_TRUE(drain_errors().empty());
        }
        // Clears what a refused case queued before the next case starts.
        drain_errors();
    }
    // A name outside the key type's table is an error.
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(NID_id_GostR3410_2001, nullptr));
    ASSERT_GT(EVP_PKEY_paramgen_init(ctx.get()), 0);
    // Returns 0 like the unknown short names, but unlike them it queues an error.
    EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "paramset", "id-tc26-gost-3410-2012-512-paramSetA"), 0);
    EXPECT_FALSE(drain_errors().empty());
}

TEST(EngineKeyOps, GenerationFollowsTheParameterSet)
{
    engine();
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(NID_id_GostR3410_2012_512, nullptr));
    ASSERT_GT(EVP_PKEY_paramgen_init(ctx.get()), 0);
    // The param set is set through the engine's own control, with -1 for any key type and
    // operation.
    ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, ZV_ENG_PKEY_CTRL_SET_PARAMSET, 1148, nullptr), 1);
    EVP_PKEY *params = nullptr;
    ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &params), 1);
    Pkey p(params);
    // The parameters come back as a 256-bit key type although the context was made for 512, so the
    // param set decides the key type.
    EXPECT_EQ(EVP_PKEY_get_base_id(p.get()), NID_id_GostR3410_2012_256);

    Pkey key = generate_like(p.get());
    EXPECT_EQ(EVP_PKEY_get_base_id(key.get()), NID_id_GostR3410_2012_256);
    const Bytes digest = pattern(32);
    EXPECT_EQ(verify(key.get(), sign(key.get(), digest), digest), 1);

    PkeyCtx none(EVP_PKEY_CTX_new_id(NID_id_GostR3410_2012_256, nullptr));
    ASSERT_GT(EVP_PKEY_keygen_init(none.get()), 0);
    EVP_PKEY *out = nullptr;
    // A keygen context with no parameters set fails. out is freed in case anything was returned.
    EXPECT_LE(EVP_PKEY_keygen(none.get(), &out), 0);
    EVP_PKEY_free(out);
    drain_errors();
}

// The shared key of own and peer with the context's UKM and cipher.
Bytes derive(EVP_PKEY *own, EVP_PKEY *peer, const char *ukm_hex, const char *cipher_name)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new(own, nullptr));
    size_t len = 0;
    // Sets the peer, then the UKM as hex, and the cipher only when a name is given. The length
    // query comes last because the length depends on these settings.
    if (EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer) <= 0 ||
        EVP_PKEY_CTX_ctrl_str(ctx.get(), "ukmhex", ukm_hex) <= 0 ||
        (cipher_name && EVP_PKEY_CTX_ctrl_str(ctx.get(), "cipher", cipher_name) <= 0) ||
        EVP_PKEY_derive(ctx.get(), nullptr, &len) <= 0)
        throw std::runtime_error("derive set-up");
    Bytes out(len);
    if (EVP_PKEY_derive(ctx.get(), out.data(), &len) <= 0)
        throw std::runtime_error("derive");
    return out;
}

TEST(EngineKeyOps, KeyAgreementIsSymmetric)
{
    const char *ukm8 = "0102030405060708";
    const char *ukm32 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    for (const char *file : {"gost12-256-key.pem", "gost12-512-key.pem"}) {
        SCOPED_TRACE(file);
        Pkey a = load_key(file);
        // b is a fresh key on a's parameters, so the two can agree on a key.
        Pkey b = generate_like(a.get());
        const Bytes vko = derive(a.get(), b.get(), ukm8, nullptr);
        // With an 8-byte UKM and no cipher, the shared key is 32 bytes and comes out the same in
        // both directions.
        EXPECT_EQ(vko.size(), 32u);
        EXPECT_EQ(vko, derive(b.get(), a.get(), ukm8, nullptr));
        // Changing only the last UKM byte changes the key.
        EXPECT_NE(vko, derive(a.get(), b.get(), "0102030405060709", nullptr));
        // With a 32-byte UKM and "kuznyechik", the result is 64 bytes, again the same both ways.
        const Bytes keg = derive(a.get(), b.get(), ukm32, "kuznyechik");
        EXPECT_EQ(keg.size(), 64u);
        EXPECT_EQ(keg, derive(b.get(), a.get(), ukm32, "kuznyechik"));
    }
    // Without a UKM even the length query fails.
    Pkey a = load_key("gost12-256-key.pem");
    PkeyCtx ctx(EVP_PKEY_CTX_new(a.get(), nullptr));
    size_t len = 0;
    ASSERT_GT(EVP_PKEY_derive_init(ctx.get()), 0);
    // No UKM was set, so even the length query fails.
    EXPECT_LE(EVP_PKEY_derive(ctx.get(), nullptr, &len), 0);
    EXPECT_TRUE(engine_error_queued(ZV_ENG_R_NEEDED_PARAMETERS_NOT_SET));
}

// Returns an empty vector on any failure instead of throwing, so refusal tests can check for
// emptiness. A null cipher_name leaves the context's default wrap.
Bytes transport_encrypt(EVP_PKEY *recipient, const char *cipher_name, const Bytes &cek)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new(recipient, nullptr));
    size_t len = 0;
    if (EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        (cipher_name && EVP_PKEY_CTX_ctrl_str(ctx.get(), "cipher", cipher_name) <= 0) ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &len, cek.data(), cek.size()) <= 0)
        return {};
    Bytes out(len);
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &len, cek.data(), cek.size()) <= 0)
        return {};
    out.resize(len);
    return out;
}

Bytes transport_decrypt(EVP_PKEY *recipient, const char *cipher_name, const Bytes &blob)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new(recipient, nullptr));
    // Output is capped at 32 bytes, the content key size these tests use.
    Bytes out(32);
    size_t len = out.size();
    if (EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        (cipher_name && EVP_PKEY_CTX_ctrl_str(ctx.get(), "cipher", cipher_name) <= 0) ||
        EVP_PKEY_decrypt(ctx.get(), out.data(), &len, blob.data(), blob.size()) <= 0)
        return {};
    out.resize(len);
    return out;
}

TEST(EngineKeyOps, KeyTransportRoundTrip)
{
    const Bytes cek = pattern(32);
    const struct {
        const char *file;
        const char *cipher;
    } cases[] = {{"gost01-key.pem", nullptr},        {"gost12-256-key.pem", nullptr},
                 {"gost12-256-key.pem", "magma"},    {"gost12-256-key.pem", "kuznyechik"},
                 {"gost12-512-key.pem", "kuznyechik"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.cipher ? c.cipher : "rfc4357"));
        Pkey key = load_key(c.file);
        // Encrypts to the key's own public half and decrypts with its private half.
        const Bytes blob = transport_encrypt(key.get(), c.cipher, cek);
        ASSERT_FALSE(blob.empty());
        EXPECT_EQ(transport_decrypt(key.get(), c.cipher, blob), cek);
        Bytes tampered = blob;
        tampered[tampered.size() / 3] ^= 1;
        // A flip of the low bit at one third of the blob must not give back the content key.
        // Either decryption fails and returns empty, or it returns other bytes.
        EXPECT_NE(transport_decrypt(key.get(), c.cipher, tampered), cek);
        drain_errors();
    }
}

TEST(EngineKeyOps, KeyTransportRefusals)
{
    Pkey key = load_key("gost12-256-key.pem");
    // The RFC 4357 wrap takes only 32-byte content keys.
    EXPECT_TRUE(transport_encrypt(key.get(), nullptr, pattern(16)).empty());
    EXPECT_TRUE(engine_error_queued(ERR_R_INTERNAL_ERROR));

    // A 16-byte UKM in the transport is refused while parsing.
    const Bytes blob = transport_encrypt(key.get(), nullptr, pattern(32));
    const unsigned char *p = blob.data();
    GOST_KEY_TRANSPORT *gkt = d2i_GOST_KEY_TRANSPORT(nullptr, &p, static_cast<long>(blob.size()));
    ASSERT_NE(gkt, nullptr);
    const Bytes ukm16 = pattern(16);
    // Replaces the ephemeral IV with a 16-byte value. ASN1_OCTET_STRING_set copies the bytes.
    ASN1_OCTET_STRING_set(gkt->key_agreement_info->eph_iv, ukm16.data(), 16);
    unsigned char *der = nullptr;
    // With *der null, i2d allocates the output, which OPENSSL_free releases.
    const int der_len = i2d_GOST_KEY_TRANSPORT(gkt, &der);
    const Bytes bad(der, der + der_len);
    OPENSSL_free(der);
    GOST_KEY_TRANSPORT_free(gkt);
    EXPECT_TRUE(transport_decrypt(key.get(), nullptr, bad).empty());
    const auto errors = drain_errors();
    // The UKM-length reason is queued just before the parsing reason that ends the queue.
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[errors.size() - 2].reason, ZV_ENG_R_WRONG_UKM_LEN);
    EXPECT_EQ(errors.back().reason, ZV_ENG_R_ERROR_PARSING_KEY_TRANSPORT_INFO);
}

} // namespace
