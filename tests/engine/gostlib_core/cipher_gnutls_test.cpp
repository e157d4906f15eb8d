// GOST 28147-89 (CFB and CNT with CryptoPro key meshing, every S-box set)
// and Magma/Kuznyechik CTR-ACPKM checked against GnuTLS over several
// sections, whole and in uneven pieces.
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include "test_support.h"

using namespace zv_test;

namespace {

// Encrypts with GnuTLS into a separate buffer. If init fails, the result is a zero-filled buffer
// of the same length, so the later comparison fails as well as the flagged EXPECT.
Bytes gnutlsEncrypt(gnutls_cipher_algorithm_t alg, const Bytes &key, const Bytes &iv, const Bytes &data)
{
    gnutls_datum_t k{const_cast<uint8_t *>(key.data()), static_cast<unsigned>(key.size())};
    gnutls_datum_t v{const_cast<uint8_t *>(iv.data()), static_cast<unsigned>(iv.size())};
    gnutls_cipher_hd_t h = nullptr;
    EXPECT_EQ(gnutls_cipher_init(&h, alg, &k, &v), 0);
    Bytes out(data.size());
    if (h == nullptr)
        return out;
    EXPECT_EQ(gnutls_cipher_encrypt2(h, data.data(), data.size(), out.data(), out.size()), 0);
    gnutls_cipher_deinit(h);
    return out;
}

// One pairing of a GnuTLS algorithm with the engine's algorithm, mode and rekeying rule, plus the
// IV and data lengths to use.
struct PeerCase {
    const char *name;
    gnutls_cipher_algorithm_t peer;
    uint32_t alg;
    uint32_t mode;
    uint32_t rekey;
    // The 28147-89 modes take 8 bytes; in CTR it is half the block, 4 bytes for Magma and 8 for
    // Kuznyechik.
    size_t ivLen;
    // This gives 3085 bytes for the 64-bit block cases and 3 * 4096 + 13 = 12301 for Kuznyechik.
    size_t dataLen;
};

// Every case spans more than two sections of its rekeying rule.
const PeerCase kCases[] = {
    {"Gost89ZCfb", GNUTLS_CIPHER_GOST28147_TC26Z_CFB, ZV_CRYPT_ALG_GOST89_Z, ZV_CRYPT_MODE_CFB,
     ZV_CRYPT_REKEY_DEFAULT, 8, 3 * 1024 + 13},
    {"Gost89ACfb", GNUTLS_CIPHER_GOST28147_CPA_CFB, ZV_CRYPT_ALG_GOST89_A, ZV_CRYPT_MODE_CFB,
     ZV_CRYPT_REKEY_DEFAULT, 8, 3 * 1024 + 13},
    {"Gost89BCfb", GNUTLS_CIPHER_GOST28147_CPB_CFB, ZV_CRYPT_ALG_GOST89_B, ZV_CRYPT_MODE_CFB,
     ZV_CRYPT_REKEY_DEFAULT, 8, 3 * 1024 + 13},
    {"Gost89CCfb", GNUTLS_CIPHER_GOST28147_CPC_CFB, ZV_CRYPT_ALG_GOST89_C, ZV_CRYPT_MODE_CFB,
     ZV_CRYPT_REKEY_DEFAULT, 8, 3 * 1024 + 13},
    {"Gost89DCfb", GNUTLS_CIPHER_GOST28147_CPD_CFB, ZV_CRYPT_ALG_GOST89_D, ZV_CRYPT_MODE_CFB,
     ZV_CRYPT_REKEY_DEFAULT, 8, 3 * 1024 + 13},
    {"Gost89ZCnt", GNUTLS_CIPHER_GOST28147_TC26Z_CNT, ZV_CRYPT_ALG_GOST89_Z, ZV_CRYPT_MODE_CNT,
     ZV_CRYPT_REKEY_DEFAULT, 8, 3 * 1024 + 13},
    {"MagmaCtrAcpkm", GNUTLS_CIPHER_MAGMA_CTR_ACPKM, ZV_CRYPT_ALG_MAGMA, ZV_CRYPT_MODE_CTR, ZV_CRYPT_REKEY_ACPKM, 4,
     3 * 1024 + 13},
    {"KuzCtrAcpkm", GNUTLS_CIPHER_KUZNYECHIK_CTR_ACPKM, ZV_CRYPT_ALG_KUZNYECHIK, ZV_CRYPT_MODE_CTR,
     ZV_CRYPT_REKEY_ACPKM, 8, 3 * 4096 + 13},
};

class GnutlsPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(GnutlsPeer, SameCiphertextWholeAndInPieces)
{
    const PeerCase &pc = GetParam();
    const Bytes key = pattern(32, 0x31), iv = pattern(pc.ivLen, 0x5a), plain = pattern(pc.dataLen, 3);
    // GnuTLS's output is the expected ciphertext for all three checks below.
    const Bytes expected = gnutlsEncrypt(pc.peer, key, iv, plain);

    CryptContext ctx;
    Cipher c(ctx.get(), pc.alg);
    ASSERT_EQ(c.status(), ZV_CRYPT_OK);
    const zv_crypt_cipher_params p = params(pc.mode, iv, pc.rekey);
    // The whole buffer is encrypted in one call.
    EXPECT_EQ(ToHex(run(c.get(), true, key, p, plain)), ToHex(expected));
    // Pieces that straddle the section ends: 1000 + 24 + 1 and odd sizes.
    EXPECT_EQ(ToHex(run(c.get(), true, key, p, plain, {1000, 24, 1, 333, 7})), ToHex(expected));
    // Decrypting GnuTLS's ciphertext in the same pieces must give the plaintext back.
    EXPECT_EQ(ToHex(run(c.get(), false, key, p, expected, {1000, 24, 1, 333, 7})), ToHex(plain));
}

// Each instance is named after its case, such as
// GostlibCoreGnutls/GnutlsPeer.SameCiphertextWholeAndInPieces/MagmaCtrAcpkm.
INSTANTIATE_TEST_SUITE_P(GostlibCoreGnutls, GnutlsPeer, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
