// The CTR-ACPKM-OMAC ciphers: keys derived with KDF_TREE from the given key
// and the IV's seed, then CTR-ACPKM and OMAC as GnuTLS computes them.
#include <gtest/gtest.h>

#include <ostream>

#include "cipher_helpers.h"
#include "engine/crypt_holder.h"
#include "engine/engine_errors.h"
#include "engine/gostlib/zv_crypt.h"

using namespace zv_test;

namespace {

// counter_len is how many leading IV bytes form the CTR IV; the bytes after them are the
// key-derivation seed. tag_len is the tag size in bytes.
struct OmacCase {
    const char *cipher;
    gnutls_cipher_algorithm_t ctr;
    gnutls_mac_algorithm_t omac;
    size_t counter_len;
    int tag_len;
};

void PrintTo(const OmacCase &c, std::ostream *os)
{
    *os << c.cipher;
}


// Kuznyechik takes an 8-byte counter and a 16-byte tag, Magma a 4-byte counter and an 8-byte tag.
const OmacCase omac_cases[] = {
    {"kuznyechik-ctr-acpkm-omac", GNUTLS_CIPHER_KUZNYECHIK_CTR_ACPKM, GNUTLS_MAC_KUZNYECHIK_OMAC, 8, 16},
    {"magma-ctr-acpkm-omac", GNUTLS_CIPHER_MAGMA_CTR_ACPKM, GNUTLS_MAC_MAGMA_OMAC, 4, 8},
};

class OmacCipher : public ::testing::TestWithParam<OmacCase> {};

// Ciphertext followed by the encrypted tag, computed with GnuTLS.
Bytes expected_output(const OmacCase &c, const Bytes &key, const Bytes &iv, const Bytes &plain)
{
    // The KDF label is "kdf tree" with a zero byte, then the IV bytes after the counter; for Magma
    // with a 12-byte IV that is 9 + 8 = 17 bytes.
    Bytes label = {'k', 'd', 'f', ' ', 't', 'r', 'e', 'e', 0};
    label.insert(label.end(), iv.begin() + static_cast<long>(c.counter_len), iv.end());
    Bytes keys(64);
    // One 64-byte output from the 32-byte key: the first 32 bytes become the CTR key, the last 32
    // the OMAC key.
    EXPECT_EQ(zv_crypt_kdf_tree(zv_eng_get0_crypt(), key.data(), 32, label.data(), label.size(), 1,
                                64, 0, 64, keys.data()),
              ZV_CRYPT_OK);
    const Bytes k_enc(keys.begin(), keys.begin() + 32), k_mac(keys.begin() + 32, keys.end());
    Bytes stream = plain;
    // The tag is OMAC over the plaintext, appended and then encrypted with it, so the tag also
    // leaves encrypted.
    const Bytes mac = gnutls_mac(c.omac, k_mac, plain);
    stream.insert(stream.end(), mac.begin(), mac.end());
    return gnutls_encrypt(c.ctr, k_enc, Bytes(iv.begin(), iv.begin() + static_cast<long>(c.counter_len)),
                          stream);
}

TEST_P(OmacCipher, EncryptsAndAuthenticatesLikeThePeer)
{
    const OmacCase &c = GetParam();
    const Bytes key = pattern(32), plain = pattern(100);
    // An IV of counter_len + 8 bytes: 16 for Kuznyechik and 12 for Magma.
    const Bytes iv(pattern(c.counter_len + 8));

    CipherCtx enc = start(c.cipher, key, iv, true);
    const Bytes ct = update(enc.get(), plain, 33);
    int len = 0;
    ASSERT_EQ(EVP_EncryptFinal_ex(enc.get(), nullptr, &len), 1);
    Bytes tag(static_cast<size_t>(c.tag_len));
    // Asking for the tag length succeeds; 12 is neither 8 nor 16, so the following request must
    // fail for both ciphers.
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_AEAD_GET_TAG, c.tag_len, tag.data()), 1);
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(enc.get(), EVP_CTRL_AEAD_GET_TAG, 12, tag.data()), 0);
    Bytes joined = ct;
    joined.insert(joined.end(), tag.begin(), tag.end());
    // Hex strings are compared so a mismatch shows where the bytes differ.
    EXPECT_EQ(to_hex(joined), to_hex(expected_output(c, key, iv, plain)));

    for (const bool corrupt : {false, true}) {
        Bytes given = tag;
        // Flipping the lowest bit of the first tag byte in the second pass must make only the
        // final call fail.
        given[0] ^= corrupt ? 1 : 0;
        CipherCtx dec = start(c.cipher, key, iv, false);
        ASSERT_EQ(EVP_CIPHER_CTX_ctrl(dec.get(), EVP_CTRL_AEAD_SET_TAG, c.tag_len, given.data()), 1);
        EXPECT_EQ(update(dec.get(), ct), plain); // returned before the check
        EXPECT_EQ(EVP_DecryptFinal_ex(dec.get(), nullptr, &len), corrupt ? 0 : 1);
    }
    // The failed final queues errors, which are cleared here so later tests start with an empty
    // queue.
    drain_errors();
}

// Instances are named by tag length, 16 bytes meaning Kuznyechik.
INSTANTIATE_TEST_SUITE_P(EngineCiphers, OmacCipher, ::testing::ValuesIn(omac_cases),
                         [](const auto &info) { return std::string(info.param.tag_len == 16 ? "kuznyechik" : "magma"); });

TEST(EngineCiphers, OmacParametersAreTheWholeIv)
{
    // 12 bytes: a 4-byte counter followed by an 8-byte seed.
    CipherCtx ctx = start("magma-ctr-acpkm-omac", pattern(32), pattern(12), true);
    // The key-mesh control is expected to return 0 for this cipher.
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_KEY_MESH, 0, nullptr), 0);
    ASN1_TYPE *type = ASN1_TYPE_new();
    ASSERT_GT(EVP_CIPHER_param_to_asn1(ctx.get(), type), 0);
    const Bytes der(type->value.sequence->data, type->value.sequence->data + type->value.sequence->length);
    // The parameters are a SEQUENCE holding one OCTET STRING: 2 + 2 header bytes and the 12 IV
    // bytes, which must be the whole IV unchanged.
    EXPECT_EQ(der.size(), 2u + 2u + 12u);
    EXPECT_EQ(Bytes(der.end() - 12, der.end()), pattern(12));

    // A 16-byte ukm belongs to the Kuznyechik variant.
    Bytes wrong = {0x30, 0x12, 0x04, 0x10};
    // Header 30 12 04 10 is a SEQUENCE of 18 bytes holding a 16-byte OCTET STRING; resizing to 20
    // bytes zero-fills its content.
    wrong.resize(20);
    ASN1_STRING *seq = ASN1_STRING_new();
    ASN1_STRING_set(seq, wrong.data(), static_cast<int>(wrong.size()));
    // ASN1_TYPE_set frees the type's previous value and takes ownership of seq.
    ASN1_TYPE_set(type, V_ASN1_SEQUENCE, seq);
    CipherCtx fresh = start("magma-ctr-acpkm-omac", pattern(32), {}, true);
    // The context starts without an IV, so the IV can only come from these parameters, and their
    // length must be refused.
    EXPECT_LE(EVP_CIPHER_asn1_to_param(fresh.get(), type), 0);
    EXPECT_TRUE(engine_error_queued(ZV_ENG_R_INVALID_IV_LENGTH));
    ASN1_TYPE_free(type);
}

} // namespace
