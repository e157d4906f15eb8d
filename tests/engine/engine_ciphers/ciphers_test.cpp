// The engine's ciphers through EVP: registration, the published
// GOST R 34.13-2015 examples, GnuTLS as a peer for the meshed and ACPKM
// modes, controls and ASN.1 parameters.
#include <gtest/gtest.h>

#include <ostream>

#include <openssl/err.h>
#include <openssl/objects.h>

#include <cstring>

#include "cipher_helpers.h"
#include "engine/ciphers.h"
#include "engine/engine_errors.h"

using namespace zv_test;

namespace {

// The NIDs the engine's cipher callback must list, in exactly this order. There are 19, matching
// the count asserted below.
const int table_order[] = {813,  814,  975,  1009, 1010, 1012, 1015, 1014, 1016, 1013,
                           1177, 1178, 1187, 1190, 1189, 1191, 1188, 1174, 1175};

TEST(EngineCiphers, CallbackListsEveryCipherInTableOrder)
{
    const int *nids = nullptr;
    // Given a null cipher pointer and NID 0, the callback returns the count and points nids at its
    // list.
    ASSERT_EQ(engine_ciphers(engine(), nullptr, &nids, 0), 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(nids[i], table_order[i]) << i;
        const EVP_CIPHER *c = nullptr;
        // Given a cipher pointer and a NID, it returns 1 and sets the cipher. That object must be
        // the same one EVP finds by the NID's short name.
        EXPECT_EQ(engine_ciphers(engine(), &c, nullptr, nids[i]), 1);
        EXPECT_EQ(EVP_get_cipherbyname(OBJ_nid2sn(nids[i])), c);
    }
    const EVP_CIPHER *c = nullptr;
    // An unsupported NID returns 0. Any errors it queued are drained so later error checks start
    // empty.
    EXPECT_EQ(engine_ciphers(engine(), &c, nullptr, NID_aes_128_cbc), 0);
    drain_errors();
}

TEST(EngineCiphers, AliasesFetchTheirTargets)
{
    // Each pair is alias first, target second. The alias must resolve to the very same EVP_CIPHER
    // object.
    const char *pairs[][2] = {{"gost28147-cfb", "gost89"},
                              {"gost28147-paramset_z-cbc", "gost89-cbc"},
                              {"gost28147-paramset_a-cnt", "gost89-cnt"},
                              {"gost28147-paramset_z-cnt", "gost89-cnt-12"},
                              {"gost28147-paramset_z-ecb", "gost89-ecb"}};
    for (const auto &p : pairs)
        EXPECT_EQ(EVP_get_cipherbyname(p[0]), cipher(p[1])) << p[0];
    const Bytes key = pattern(32), iv = pattern(8), data = pattern(40);
    // Checks that the alias also works end to end: 40 bytes of data are five 8-byte blocks.
    EXPECT_EQ(crypt("gost28147-cfb", key, iv, data, false), crypt("gost89", key, iv, data, false));
}

// kuz_key is 32 bytes and kuz_plain is 64 bytes, four 16-byte blocks. mag_key is 32 bytes and
// mag_plain is 32 bytes, four 8-byte blocks.
const char *kuz_key = "8899aabbccddeeff0011223344556677fedcba98765432100123456789abcdef";
const char *kuz_plain = "1122334455667700ffeeddccbbaa998800112233445566778899aabbcceeff0a"
                        "112233445566778899aabbcceeff0a002233445566778899aabbcceeff0a0011";
const char *mag_key = "ffeeddccbbaa99887766554433221100f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
const char *mag_plain = "92def06b3c130a59db54c704f8189d204a98fb2e67a8024c8912409b17b57e41";

// Test name of a case: its cipher's name with '_' for '-'.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case> &info)
{
    // gtest parameter names allow only letters, digits and '_', so "kuznyechik-ctr" becomes
    // "kuznyechik_ctr".
    std::string n = info.param.cipher;
    for (char &ch : n)
        if (ch == '-')
            ch = '_';
    return n;
}

// One published example. An empty iv is turned into no IV by start.
struct Example {
    const char *cipher;
    const char *key;
    const char *iv;
    const char *plain;
    const char *expected; // a prefix of the ciphertext
};

// Makes gtest print a failing parameter as its cipher name rather than as raw struct bytes.
void PrintTo(const Example &c, std::ostream *os)
{
    *os << c.cipher;
}

// GOST R 34.13-2015 examples. The engine's CBC, OFB and CFB take an IV of
// one block, so of those examples only the first block applies.
const Example examples[] = {
    {"kuznyechik-ecb", kuz_key, "", kuz_plain,
     "7f679d90bebc24305a468d42b9d4edcdb429912c6e0032f9285452d76718d08b"
     "f0ca33549d247ceef3f5a5313bd4b157d0b09ccde830b9eb3a02c4c5aa8ada98"},
    {"kuznyechik-ctr", kuz_key, "1234567890abcef0", kuz_plain,
     "f195d8bec10ed1dbd57b5fa240bda1b885eee733f6a13e5df33ce4b33c45dee4"
     "a5eae88be6356ed3d5e877f13564a3a5cb91fab1f20cbab6d1c6d15820bdba73"},
    {"kuznyechik-ofb", kuz_key, "1234567890abcef0a1b2c3d4e5f00112", kuz_plain,
     "81800a59b1842b24ff1f795e897abd95"},
    {"kuznyechik-cfb", kuz_key, "1234567890abcef0a1b2c3d4e5f00112", kuz_plain,
     "81800a59b1842b24ff1f795e897abd95"},
    {"kuznyechik-cbc", kuz_key, "1234567890abcef0a1b2c3d4e5f00112", kuz_plain,
     "689972d4a085fa4d90e52e3d6d7dcc27"},
    {"magma-ecb", mag_key, "", mag_plain,
     "2b073f0494f372a0de70e715d3556e4811d8d9e9eacfbc1e7c68260996c67efb"},
    {"magma-ctr", mag_key, "12345678", mag_plain,
     "4e98110c97b7b93c3e250d93d6e85d69136d868807b2dbef568eb680ab52a12d"},
    {"magma-ofb", mag_key, "1234567890abcdef", mag_plain, "db37e0e266903c83"},
    {"magma-cfb", mag_key, "1234567890abcdef", mag_plain, "db37e0e266903c83"},
    {"magma-cbc", mag_key, "1234567890abcdef", mag_plain, "96d1b05eea683919"},
};

class PublishedExamples : public ::testing::TestWithParam<Example> {};

TEST_P(PublishedExamples, EncryptAndDecrypt)
{
    const Example &x = GetParam();
    const Bytes key = hex(x.key), iv = hex(x.iv), plain = hex(x.plain);
    const Bytes ct = crypt(x.cipher, key, iv, plain, true);
    // Sizes match because start turns padding off.
    ASSERT_EQ(ct.size(), plain.size());
    const std::string expected = x.expected;
    // Only the leading characters of the hex ciphertext are compared, as many as expected has.
    EXPECT_EQ(to_hex(ct).substr(0, expected.size()), expected);
    EXPECT_EQ(crypt(x.cipher, key, iv, ct, false), plain);
    // Stream modes carry partial blocks across updates.
    if (EVP_CIPHER_get_block_size(cipher(x.cipher)) == 1) {
        // A block size of 1 marks the stream modes. Encrypting in 5-byte pieces, for example 64
        // bytes as thirteen calls, must give the one-shot ciphertext.
        EXPECT_EQ(crypt(x.cipher, key, iv, plain, true, 5), ct);
    }
}

INSTANTIATE_TEST_SUITE_P(EngineCiphers, PublishedExamples, ::testing::ValuesIn(examples),
                         CaseName<Example>);

// Engine cipher name, the GnuTLS algorithm that should agree with it, and the IV length in bytes
// given to both.
struct PeerCase {
    const char *cipher;
    gnutls_cipher_algorithm_t peer;
    size_t iv_len;
};

void PrintTo(const PeerCase &c, std::ostream *os)
{
    *os << c.cipher;
}

// Long enough for GOST 28147-89 key meshing (every 1024 bytes) and ACPKM
// re-keying (Magma 1024, Kuznyechik 4096 bytes).
const PeerCase peer_cases[] = {
    {"gost89", GNUTLS_CIPHER_GOST28147_TC26Z_CFB, 8},
    {"gost89-cnt-12", GNUTLS_CIPHER_GOST28147_TC26Z_CNT, 8},
    {"magma-ctr-acpkm", GNUTLS_CIPHER_MAGMA_CTR_ACPKM, 4},
    {"kuznyechik-ctr-acpkm", GNUTLS_CIPHER_KUZNYECHIK_CTR_ACPKM, 8},
};

class GnutlsPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(GnutlsPeer, SameCiphertextAcrossRekeying)
{
    const PeerCase &c = GetParam();
    // 9000 bytes pass the 4096-byte section twice and the 1024-byte one eight times.
    const Bytes key = pattern(32), iv = Bytes(pattern(c.iv_len)), data = pattern(9000);
    const Bytes expected = gnutls_encrypt(c.peer, key, iv, data);
    // The engine side encrypts in 1000-byte pieces, so the boundaries at 1024 and 4096 fall inside
    // an update call rather than between calls. Decryption of GnuTLS's output then runs in one
    // call.
    EXPECT_EQ(crypt(c.cipher, key, iv, data, true, 1000), expected);
    EXPECT_EQ(crypt(c.cipher, key, iv, expected, false), data);
}

INSTANTIATE_TEST_SUITE_P(EngineCiphers, GnutlsPeer, ::testing::ValuesIn(peer_cases),
                         CaseName<PeerCase>);

// DER of GOST_CIPHER_PARAMS {iv, enc_param_set}.
Bytes gost89_params(const Bytes &iv, const char *oid)
{
    // OBJ_txt2obj with 1 accepts only the dotted numeric form. The DER is SEQUENCE { OCTET STRING
    // iv, OID } with short-form lengths, so the contents must stay under 128 bytes. For example,
    // an 8-byte IV and this 7-byte OID give 30 13 04 08 <iv> 06 07 <oid>, 21 bytes in all.
    ASN1_OBJECT *obj = OBJ_txt2obj(oid, 1);
    // With a null output pointer, i2d only returns the encoded length.
    const int oid_len = i2d_ASN1_OBJECT(obj, nullptr);
    Bytes der = {0x30, static_cast<unsigned char>(2 + iv.size() + oid_len), 0x04,
                 static_cast<unsigned char>(iv.size())};
    der.insert(der.end(), iv.begin(), iv.end());
    // Grows the buffer, then encodes the OID into its last oid_len bytes.
    der.resize(der.size() + oid_len);
    unsigned char *p = der.data() + der.size() - oid_len;
    i2d_ASN1_OBJECT(obj, &p);
    ASN1_OBJECT_free(obj);
    return der;
}

bool set_asn1_params(EVP_CIPHER_CTX *ctx, const Bytes &der)
{
    ASN1_STRING *seq = ASN1_STRING_new();
    // The SEQUENCE string holds the whole DER, tag and length included.
    ASN1_STRING_set(seq, der.data(), static_cast<int>(der.size()));
    ASN1_TYPE *type = ASN1_TYPE_new();
    // ASN1_TYPE_set takes over seq, so freeing type below frees both.
    ASN1_TYPE_set(type, V_ASN1_SEQUENCE, seq);
    const int rc = EVP_CIPHER_asn1_to_param(ctx, type);
    ASN1_TYPE_free(type);
    return rc > 0;
}

Bytes get_asn1_params(EVP_CIPHER_CTX *ctx)
{
    ASN1_TYPE *type = ASN1_TYPE_new();
    Bytes der;
    // Returns an empty vector when the cipher cannot give parameters or gives something other than
    // a SEQUENCE.
    if (EVP_CIPHER_param_to_asn1(ctx, type) > 0 && ASN1_TYPE_get(type) == V_ASN1_SEQUENCE)
        der.assign(type->value.sequence->data,
                   type->value.sequence->data + type->value.sequence->length);
    ASN1_TYPE_free(type);
    return der;
}

TEST(EngineCiphers, Gost89ParametersSelectTheSboxesAndIv)
{
    // 2048 bytes cover two 1024-byte meshing sections.
    const Bytes key = pattern(32), iv = hex("0102030405060708"), data = pattern(2048);
    // Started with no IV, so the IV must come from the parameters.
    CipherCtx ctx = start("gost89", key, {}, true);
    ASSERT_TRUE(set_asn1_params(ctx.get(), gost89_params(iv, "1.2.643.2.2.31.1")));
    // Equality with GnuTLS's CryptoPro-A CFB shows that the parameters chose both the S-boxes and
    // the IV.
    EXPECT_EQ(update(ctx.get(), data), gnutls_encrypt(GNUTLS_CIPHER_GOST28147_CPA_CFB, key, iv, data));
    // Only the size of the round trip is compared, not the bytes.
    EXPECT_EQ(get_asn1_params(ctx.get()).size(), gost89_params(iv, "1.2.643.2.2.31.1").size());
    // Once prepared, the parameters can no longer change.
    EXPECT_FALSE(set_asn1_params(ctx.get(), gost89_params(iv, "1.2.643.2.2.31.1")));
    EXPECT_TRUE(engine_error_queued(ZV_ENG_R_WRONG_CONTEXT));

    CipherCtx fresh = start("gost89", key, {}, true);
    // A 4-byte IV is refused.
    EXPECT_FALSE(set_asn1_params(fresh.get(), gost89_params(hex("01020304"), "1.2.643.2.2.31.1")));
    EXPECT_TRUE(engine_error_queued(ZV_ENG_R_INVALID_IV_LENGTH));
}

TEST(EngineCiphers, Gost3412ParametersCarryTheIvInTheUkm)
{
    CipherCtx ctx = start("kuznyechik-ctr", pattern(32), hex("0102030405060708"), true);
    // The 8-byte IV sits in a 16-byte octet string followed by eight zero bytes. The SEQUENCE
    // length of 0x12 is 18, the 2-byte header plus 16.
    EXPECT_EQ(to_hex(get_asn1_params(ctx.get())), "301204100102030405060708" "0000000000000000");

    CipherCtx other = start("kuznyechik-ctr", pattern(32), {}, true);
    // Applied to a context started without an IV, these parameters set the IV from the first 8
    // bytes of the UKM.
    ASSERT_TRUE(set_asn1_params(other.get(), get_asn1_params(ctx.get())));
    EXPECT_EQ(to_hex(EVP_CIPHER_CTX_iv(other.get()), 8), "0102030405060708");
    // A 13-byte UKM (30 0f 04 0d followed by 13 zero bytes) is too short and is refused.
    Bytes short_ukm = hex("300f040d");
    short_ukm.resize(short_ukm.size() + 13);
    EXPECT_FALSE(set_asn1_params(other.get(), short_ukm));
    EXPECT_TRUE(engine_error_queued(ZV_ENG_R_INVALID_IV_LENGTH));
}

TEST(EngineCiphers, KeyMeshControl)
{
    const Bytes key = pattern(32), iv = pattern(8), data = pattern(1032);
    // The default gost89 meshes the key, so this is the meshed ciphertext. 1032 bytes are one full
    // section plus 8 bytes.
    const Bytes meshed = crypt("gost89", key, iv, data, true);
    CipherCtx ctx = start("gost89", key, iv, true);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_KEY_MESH, 0, nullptr), 1);
    // Control 0 switches meshing off. Output agrees up to byte 1024, where the meshed run changed
    // its key, and differs in the last 8 bytes.
    const Bytes plain_cfb = update(ctx.get(), data);
    EXPECT_TRUE(std::equal(meshed.begin(), meshed.begin() + 1024, plain_cfb.begin()));
    EXPECT_FALSE(std::equal(meshed.begin() + 1024, meshed.end(), plain_cfb.begin() + 1024));

    // The library meshes only every 1024 bytes: another section fails at first use.
    CipherCtx odd = start("gost89", key, iv, true);
    // The control accepts a section of 512 bytes. The refusal comes at the first update.
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(odd.get(), EVP_CTRL_KEY_MESH, 512, nullptr), 1);
    unsigned char out[8];
    int len = 0;
    EXPECT_FALSE(EVP_EncryptUpdate(odd.get(), out, &len, data.data(), 8));
    EXPECT_TRUE(engine_error_queued(ERR_R_PASSED_INVALID_ARGUMENT));

    CipherCtx ctr = start("kuznyechik-ctr", key, iv, true);
    // CTR without ACPKM does not take the control at all.
    EXPECT_LE(EVP_CIPHER_CTX_ctrl(ctr.get(), EVP_CTRL_KEY_MESH, 256, nullptr), 0);
    EXPECT_TRUE(engine_error_queued(ZV_ENG_R_FUNCTION_NOT_PERMITTED));
    CipherCtx acpkm = start("kuznyechik-ctr-acpkm", key, iv, true);
    size_t section = 0;
    // With arg 0 and a size_t pointer, the control reports the ACPKM section length instead of
    // setting it.
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(acpkm.get(), EVP_CTRL_KEY_MESH, 0, &section), 1);
    EXPECT_EQ(section, 4096u);
}

TEST(EngineCiphers, TlstreeRekeysPerRecord)
{
    const Bytes key = pattern(32), data = pattern(64);
    const Bytes iv = hex("00000000000000ff");
    // The sequence number is 8 bytes, big-endian.
    unsigned char seq[8] = {0, 0, 0, 0, 0, 0, 0, 1};

    // Sequence 1 with arg 1 takes the key and IV of record 0.
    CipherCtx a = start("kuznyechik-ctr-acpkm", key, iv, true);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(a.get(), EVP_CTRL_TLSTREE, 1, seq), 1);
    // The IV equals the one given to start.
    EXPECT_EQ(to_hex(EVP_CIPHER_CTX_iv(a.get()), 8), to_hex(iv));
    const Bytes record0 = update(a.get(), data);
    seq[7] = 0;
    CipherCtx b = start("kuznyechik-ctr-acpkm", key, iv, true);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(b.get(), EVP_CTRL_TLSTREE, 0, seq), 1);
    EXPECT_EQ(update(b.get(), data), record0);
    // The record-0 key is not the starting key, so the output differs from a context without
    // TLSTREE.
    EXPECT_NE(record0, crypt("kuznyechik-ctr-acpkm", key, iv, data, true));

    // The record IV is the initial IV plus the sequence number.
    seq[7] = 5;
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(b.get(), EVP_CTRL_TLSTREE, 0, seq), 1);
    // 0xff + 5 = 0x104, which carries into the next byte.
    EXPECT_EQ(to_hex(EVP_CIPHER_CTX_iv(b.get()), 8), "0000000000000104");
    // An arg of 2 is refused.
    EXPECT_LE(EVP_CIPHER_CTX_ctrl(b.get(), EVP_CTRL_TLSTREE, 2, seq), 0);
    drain_errors();
}

TEST(EngineCiphers, CopiedContextsContinueIndependently)
{
    const Bytes key = pattern(32), iv = pattern(8), data = pattern(3000);
    // magma-cbc gets 1000 and 2000 bytes, whole 8-byte blocks, so nothing is held back at the
    // copy. gost89 passes its meshing points at 1024 and 2048 only after the copy.
    for (const char *name : {"gost89", "kuznyechik-ctr-acpkm", "magma-cbc"}) {
        CipherCtx ctx = start(name, key, iv, true);
        const Bytes head = update(ctx.get(), Bytes(data.begin(), data.begin() + 1000));
        CipherCtx copy(EVP_CIPHER_CTX_new());
        // The copy must carry the key, IV, position and any meshed key, so both contexts give the
        // same tail.
        ASSERT_TRUE(EVP_CIPHER_CTX_copy(copy.get(), ctx.get())) << name;
        const Bytes tail(data.begin() + 1000, data.end());
        const Bytes rest = update(ctx.get(), tail);
        EXPECT_EQ(update(copy.get(), tail), rest) << name;
        Bytes joined = head;
        joined.insert(joined.end(), rest.begin(), rest.end());
        // Head plus tail equals the one-shot result, so the copy did not disturb the original.
        EXPECT_EQ(joined, crypt(name, key, iv, data, true)) << name;
    }
}

} // namespace
