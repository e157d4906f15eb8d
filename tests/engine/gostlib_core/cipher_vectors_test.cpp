// The published examples of GOST R 34.12-2015 (both block ciphers) and of
// GOST R 34.13-2015 (every mode), each run whole and in uneven pieces.
#include "test_support.h"

using namespace zv_test;

namespace {

// Key shared by every Kuznyechik example.
const char *kKey = "8899aabbccddeeff0011223344556677fedcba98765432100123456789abcdef";
const char *kKuzPlain = "1122334455667700ffeeddccbbaa9988"
                        "00112233445566778899aabbcceeff0a"
                        "112233445566778899aabbcceeff0a00"
                        "2233445566778899aabbcceeff0a0011";
// 32 bytes, two Kuznyechik blocks; OFB, CBC and CFB use it whole, while the CTR row uses only an
// 8-byte half-block IV.
const char *kKuzIv = "1234567890abcef0a1b2c3d4e5f0011223344556677889901213141516171819";
const char *kMagmaKey = "ffeeddccbbaa99887766554433221100f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
const char *kMagmaPlain = "92def06b3c130a59db54c704f8189d204a98fb2e67a8024c8912409b17b57e41";
// 16 bytes, two Magma blocks, for OFB and CFB; CBC uses the 24-byte kMagmaCbcIv (three blocks) and
// CTR a 4-byte IV.
const char *kMagmaIv = "1234567890abcdef234567890abcdef1";
const char *kMagmaCbcIv = "1234567890abcdef234567890abcdef134567890abcdef12";

// An empty iv string becomes empty Bytes, which params() turns into a null IV for the ECB rows.
// Every row leaves segment at 0.
struct ModeExample {
    const char *name;
    uint32_t alg;
    uint32_t mode;
    const char *key;
    const char *iv;
    uint64_t segment;
    const char *plain;
    const char *cipher;
};

const ModeExample kExamples[] = {
    {"KuzBlock", ZV_CRYPT_ALG_KUZNYECHIK, ZV_CRYPT_MODE_ECB, kKey, "", 0, "1122334455667700ffeeddccbbaa9988",
     "7f679d90bebc24305a468d42b9d4edcd"},
    {"MagmaBlock", ZV_CRYPT_ALG_MAGMA, ZV_CRYPT_MODE_ECB, kMagmaKey, "", 0, "fedcba9876543210", "4ee901e5c2d8ca3d"},
    {"KuzEcb", ZV_CRYPT_ALG_KUZNYECHIK, ZV_CRYPT_MODE_ECB, kKey, "", 0, kKuzPlain,
     "7f679d90bebc24305a468d42b9d4edcdb429912c6e0032f9285452d76718d08b"
     "f0ca33549d247ceef3f5a5313bd4b157d0b09ccde830b9eb3a02c4c5aa8ada98"},
    {"KuzCtr", ZV_CRYPT_ALG_KUZNYECHIK, ZV_CRYPT_MODE_CTR, kKey, "1234567890abcef0", 0, kKuzPlain,
     "f195d8bec10ed1dbd57b5fa240bda1b885eee733f6a13e5df33ce4b33c45dee4"
     "a5eae88be6356ed3d5e877f13564a3a5cb91fab1f20cbab6d1c6d15820bdba73"},
    {"KuzOfb", ZV_CRYPT_ALG_KUZNYECHIK, ZV_CRYPT_MODE_OFB, kKey, kKuzIv, 0, kKuzPlain,
     "81800a59b1842b24ff1f795e897abd95ed5b47a7048cfab48fb521369d9326bf"
     "66a257ac3ca0b8b1c80fe7fc10288a13203ebbc066138660a0292243f6903150"},
    {"KuzCbc", ZV_CRYPT_ALG_KUZNYECHIK, ZV_CRYPT_MODE_CBC, kKey, kKuzIv, 0, kKuzPlain,
     "689972d4a085fa4d90e52e3d6d7dcc272826e661b478eca6af1e8e448d5ea5ac"
     "fe7babf1e91999e85640e8b0f49d90d0167688065a895c631a2d9a1560b63970"},
    {"KuzCfb", ZV_CRYPT_ALG_KUZNYECHIK, ZV_CRYPT_MODE_CFB, kKey, kKuzIv, 0, kKuzPlain,
     "81800a59b1842b24ff1f795e897abd95ed5b47a7048cfab48fb521369d9326bf"
     "79f2a8eb5cc68d38842d264e97a238b54ffebecd4e922de6c75bd9dd44fbf4d1"},
    {"MagmaEcb", ZV_CRYPT_ALG_MAGMA, ZV_CRYPT_MODE_ECB, kMagmaKey, "", 0, kMagmaPlain,
     "2b073f0494f372a0de70e715d3556e4811d8d9e9eacfbc1e7c68260996c67efb"},
    {"MagmaCtr", ZV_CRYPT_ALG_MAGMA, ZV_CRYPT_MODE_CTR, kMagmaKey, "12345678", 0, kMagmaPlain,
     "4e98110c97b7b93c3e250d93d6e85d69136d868807b2dbef568eb680ab52a12d"},
    {"MagmaOfb", ZV_CRYPT_ALG_MAGMA, ZV_CRYPT_MODE_OFB, kMagmaKey, kMagmaIv, 0, kMagmaPlain,
     "db37e0e266903c830d46644c1f9a089ca0f83062430e327ec824efb8bd4fdb05"},
    {"MagmaCbc", ZV_CRYPT_ALG_MAGMA, ZV_CRYPT_MODE_CBC, kMagmaKey, kMagmaCbcIv, 0, kMagmaPlain,
     "96d1b05eea683919aff76129abb937b95058b4a1c4bc001920b78b1a7cd7e667"},
    {"MagmaCfb", ZV_CRYPT_ALG_MAGMA, ZV_CRYPT_MODE_CFB, kMagmaKey, kMagmaIv, 0, kMagmaPlain,
     "db37e0e266903c830d46644c1f9a089c24bdd2035315d38bbcc0321421075505"},
};

class ModeExamples : public ::testing::TestWithParam<ModeExample> {};

// Each example is run four times: encrypt and decrypt in one call, then both again cut into
// pieces. The same cipher object is reused because run() re-initialises it each time.
TEST_P(ModeExamples, EncryptAndDecryptWholeAndInPieces)
{
    const ModeExample &ex = GetParam();
    CryptContext ctx;
    Cipher c(ctx.get(), ex.alg);
    ASSERT_EQ(c.status(), ZV_CRYPT_OK);
    const Bytes key = FromHex(ex.key), iv = FromHex(ex.iv), plain = FromHex(ex.plain);
    // Rekeying is off here, since the published examples use one key throughout.
    const zv_crypt_cipher_params p = params(ex.mode, iv, ZV_CRYPT_REKEY_NONE, ex.segment);

    EXPECT_EQ(ToHex(run(c.get(), true, key, p, plain)), ex.cipher);
    EXPECT_EQ(ToHex(run(c.get(), false, key, p, FromHex(ex.cipher))), ex.plain);

    // ECB and CBC take only whole blocks, so they alternate pieces of one and two blocks. For
    // Kuznyechik's 64 bytes that is 16, 32, 16.
    const bool blockwise = ex.mode == ZV_CRYPT_MODE_ECB || ex.mode == ZV_CRYPT_MODE_CBC;
    const size_t n = ex.alg == ZV_CRYPT_ALG_KUZNYECHIK ? 16 : 8;
    // Stream modes use pieces of 1, 5, 17 and 3, cycled and clipped to what is left, so calls
    // start and end mid-block. The 64 Kuznyechik bytes go as 1,5,17,3,1,5,17,3,1,5,6, and the 32
    // Magma bytes as 1,5,17,3,1,5.
    const std::vector<size_t> pieces = blockwise ? std::vector<size_t>{n, 2 * n} : std::vector<size_t>{1, 5, 17, 3};
    EXPECT_EQ(ToHex(run(c.get(), true, key, p, plain, pieces)), ex.cipher);
    EXPECT_EQ(ToHex(run(c.get(), false, key, p, FromHex(ex.cipher), pieces)), ex.plain);
}

INSTANTIATE_TEST_SUITE_P(GostlibCoreVectors, ModeExamples, ::testing::ValuesIn(kExamples),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
