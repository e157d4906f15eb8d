// Argument and state rules of the cipher contexts, rekeying details that the
// published examples do not reach, masks and copies.
#include <cstring>

#include "engine/gostlib/cipher_internal.h"
#include "test_support.h"

using namespace zv_test;

namespace {

const Bytes kKey = pattern(32, 0x42);

// Null context and null output pointer are refused. Ids just outside the accepted set give
// BAD_ALG. Each accepted id reads back through zv_crypt_cipher_alg. A null cipher reads back as 0,
// and freeing it returns without effect.
TEST(GostlibCoreCipher, CreationRules)
{
    CryptContext ctx;
    zv_crypt_cipher *c = nullptr;
    EXPECT_EQ(zv_crypt_cipher_new(nullptr, ZV_CRYPT_ALG_MAGMA, &c), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_cipher_new(ctx.get(), ZV_CRYPT_ALG_MAGMA, nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
    // The refused ids sit right beside accepted ones: 15 and 21 bracket 16 to 20, 33 follows 32,
    // and 47 and 49 bracket 48. This pins the edges of the accepted set rather than testing
    // far-off values.
    for (uint32_t bad : {0u, 15u, 21u, 33u, 47u, 49u})
        EXPECT_EQ(zv_crypt_cipher_new(ctx.get(), bad, &c), ZV_CRYPT_E_BAD_ALG) << bad;
    for (uint32_t alg : {16u, 17u, 18u, 19u, 20u, 32u, 48u}) {
        ASSERT_EQ(zv_crypt_cipher_new(ctx.get(), alg, &c), ZV_CRYPT_OK) << alg;
        EXPECT_EQ(zv_crypt_cipher_alg(c), alg);
        zv_crypt_cipher_free(c);
    }
    EXPECT_EQ(zv_crypt_cipher_alg(nullptr), 0u);
    zv_crypt_cipher_free(nullptr);
}

// One row of the init table: name becomes the instance name, and expected is the status that
// encrypt_init with the 32-byte kKey must return.
struct InitCase {
    const char *name;
    uint32_t alg;
    zv_crypt_cipher_params params;
    zv_crypt_status expected;
};

// 64 bytes long so any iv_len up to 64 stays inside the array; only the first 16 bytes are
// nonzero.
const uint8_t kIv[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kAad[4] = {1, 2, 3, 4};

// The argument order is (mode, ivLen, rekey, segment, section), but the brace list puts section
// before segment. So p(CTR, 8, 2, 4, 32) means segment 4 and section 32. Unlike params() in
// test_support.h, rekey defaults to the raw value 1 here.
zv_crypt_cipher_params p(uint32_t mode, uint64_t ivLen, uint32_t rekey = 1, uint64_t segment = 0,
                         uint64_t section = 0)
{
    // A zero ivLen passes a null iv pointer, so rows such as CbcNoIv test an absent IV, not an
    // empty buffer.
    return zv_crypt_cipher_params{mode, rekey, section, segment, ivLen ? kIv : nullptr, ivLen, nullptr, 0};
}

// Rows differ in one thing where they can, so the expected status shows the rule. For example, a
// 12-byte CFB IV is accepted for Magma but refused for Kuznyechik. With rekey kind 2 in CTR,
// segment 4 with section 32 is accepted, while segment 5 or section 100 is refused.
const InitCase kInitCases[] = {
    {"EcbNoIv", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_ECB, 0), ZV_CRYPT_OK},
    {"IvAbove64", ZV_CRYPT_ALG_KUZNYECHIK, zv_crypt_cipher_params{ZV_CRYPT_MODE_CBC, 1, 0, 0, kIv, 65, nullptr, 0},
     ZV_CRYPT_E_INVALID_ARGUMENT},
    {"CbcNoIv", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_CBC, 0), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"KuzCtrIv16", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_CTR, 16), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"MagmaCtrIv8", ZV_CRYPT_ALG_MAGMA, p(ZV_CRYPT_MODE_CTR, 8), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"KuzCbcIv24", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_CBC, 24), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"MagmaOfbIv12", ZV_CRYPT_ALG_MAGMA, p(ZV_CRYPT_MODE_OFB, 12), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"KuzCnt", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_CNT, 8), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"Gost89CntIv4", ZV_CRYPT_ALG_GOST89_A, p(ZV_CRYPT_MODE_CNT, 4, 0), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"MagmaCfbIv12", ZV_CRYPT_ALG_MAGMA, p(ZV_CRYPT_MODE_CFB, 12), ZV_CRYPT_OK},
    {"KuzCfbIv12", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_CFB, 12), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"KuzSegmentAboveBlock", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_CFB, 16, 1, 17), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"Gost89Acpkm", ZV_CRYPT_ALG_GOST89_Z, p(ZV_CRYPT_MODE_CFB, 8, 2), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"Gost89Section512", ZV_CRYPT_ALG_GOST89_Z, p(ZV_CRYPT_MODE_CFB, 8, 0, 0, 512), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"Gost89Segment4", ZV_CRYPT_ALG_GOST89_Z, p(ZV_CRYPT_MODE_CFB, 8, 0, 4), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"AcpkmOutsideCtr", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_OFB, 16, 2), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"AcpkmSectionNotBlocks", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_CTR, 8, 2, 0, 100),
     ZV_CRYPT_E_INVALID_ARGUMENT},
    {"AcpkmSegmentNotDividing", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_CTR, 8, 2, 5),
     ZV_CRYPT_E_INVALID_ARGUMENT},
    {"AcpkmSegment4", ZV_CRYPT_ALG_KUZNYECHIK, p(ZV_CRYPT_MODE_CTR, 8, 2, 4, 32), ZV_CRYPT_OK},
    {"RekeyKind3", ZV_CRYPT_ALG_MAGMA, p(ZV_CRYPT_MODE_CTR, 4, 3), ZV_CRYPT_E_INVALID_ARGUMENT},
    {"AadOutsideMgm", ZV_CRYPT_ALG_KUZNYECHIK, zv_crypt_cipher_params{ZV_CRYPT_MODE_CTR, 1, 0, 0, kIv, 8, kAad, 4},
     ZV_CRYPT_E_INVALID_ARGUMENT},
    {"UnknownMode", ZV_CRYPT_ALG_KUZNYECHIK, p(7, 16), ZV_CRYPT_E_UNSUPPORTED_MODE},
};

class InitRules : public ::testing::TestWithParam<InitCase> {};

// After init, an in-place encrypt of 16 zero bytes must succeed exactly when init did. 16 bytes is
// a whole number of blocks for both 8- and 16-byte ciphers, so block modes such as ECB accept it.
TEST_P(InitRules, StatusAndStateAfterInit)
{
    const InitCase &tc = GetParam();
    CryptContext ctx;
    Cipher c(ctx.get(), tc.alg);
    // Creation must succeed so that any failing status below comes from init alone.
    ASSERT_EQ(c.status(), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_cipher_encrypt_init(c.get(), kKey.data(), 32, &tc.params), tc.expected);
    uint8_t buf[16] = {};
    // A refused init leaves nothing usable behind.
    EXPECT_EQ(zv_crypt_cipher_encrypt_inplace(c.get(), buf, sizeof buf),
              tc.expected == ZV_CRYPT_OK ? ZV_CRYPT_OK : ZV_CRYPT_E_NOT_INITIALIZED);
}

// gtest builds instance names from the row names, so each name must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(GostlibCoreCipher, InitRules, ::testing::ValuesIn(kInitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Null cipher, null key, a 16-byte key instead of 32, and null params on the decrypt side are each
// refused before any state changes.
TEST(GostlibCoreCipher, InitArgumentRules)
{
    CryptContext ctx;
    Cipher c(ctx.get(), ZV_CRYPT_ALG_MAGMA);
    const zv_crypt_cipher_params ecb = p(ZV_CRYPT_MODE_ECB, 0);
    EXPECT_EQ(zv_crypt_cipher_encrypt_init(nullptr, kKey.data(), 32, &ecb), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_cipher_encrypt_init(c.get(), nullptr, 32, &ecb), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_cipher_encrypt_init(c.get(), kKey.data(), 16, &ecb), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_cipher_decrypt_init(c.get(), kKey.data(), 32, nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
}

TEST(GostlibCoreCipher, UpdateRules)
{
    CryptContext ctx;
    Cipher c(ctx.get(), ZV_CRYPT_ALG_KUZNYECHIK);
    uint8_t buf[64] = {}, out[64] = {};
    // A cipher that was created but never initialised refuses updates.
    EXPECT_EQ(zv_crypt_cipher_encrypt(c.get(), buf, out, 16), ZV_CRYPT_E_NOT_INITIALIZED); // never keyed

    const zv_crypt_cipher_params cbc = p(ZV_CRYPT_MODE_CBC, 16);
    ASSERT_EQ(zv_crypt_cipher_encrypt_init(c.get(), kKey.data(), 32, &cbc), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_cipher_encrypt(nullptr, buf, out, 16), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_cipher_encrypt(c.get(), buf, nullptr, 16), ZV_CRYPT_E_INVALID_ARGUMENT);
    // Init fixes the direction: after encrypt_init, decrypt reports NOT_INITIALIZED rather than
    // running.
    EXPECT_EQ(zv_crypt_cipher_decrypt(c.get(), buf, out, 16), ZV_CRYPT_E_NOT_INITIALIZED); // keyed to encrypt
    // In CBC the length must be a whole number of 16-byte blocks; 17 is refused as not padded.
    EXPECT_EQ(zv_crypt_cipher_encrypt(c.get(), buf, out, 17), ZV_CRYPT_E_NOT_PADDED);
    // A null input is accepted only with length 0; the next line refuses the same pointer with 16
    // bytes.
    EXPECT_EQ(zv_crypt_cipher_encrypt(c.get(), nullptr, out, 0), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_cipher_encrypt(c.get(), nullptr, out, 16), ZV_CRYPT_E_INVALID_ARGUMENT);
    // Output equal to input, and output starting one byte before input (buf+1 over 32 bytes
    // against buf), both overlap and are refused.
    EXPECT_EQ(zv_crypt_cipher_encrypt(c.get(), buf, buf, 16), ZV_CRYPT_E_OVERLAPPED_DATA);
    EXPECT_EQ(zv_crypt_cipher_encrypt(c.get(), buf + 1, buf, 32), ZV_CRYPT_E_OVERLAPPED_DATA);
    // Input [0,16) and output [16,32) touch but do not overlap. This is the only call that
    // processes data, and it writes the ciphertext of the 16 zero bytes into buf+16.
    EXPECT_EQ(zv_crypt_cipher_encrypt(c.get(), buf, buf + 16, 16), ZV_CRYPT_OK); // adjacent is fine

    // The refused calls processed nothing: the chain matches a fresh run.
    Bytes data(buf, buf + 16);
    // A fresh cipher with the same key and IV must give the same ciphertext. If any refused call
    // had advanced the CBC chain, the first block would differ.
    Cipher fresh(ctx.get(), ZV_CRYPT_ALG_KUZNYECHIK);
    EXPECT_EQ(Bytes(buf + 16, buf + 32), run(fresh.get(), true, kKey, cbc, data));

    Bytes inplace = data;
    // Re-initialising the used cipher restarts from the IV, so the in-place encryption of the same
    // block matches again.
    ASSERT_EQ(zv_crypt_cipher_encrypt_init(c.get(), kKey.data(), 32, &cbc), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_cipher_encrypt_inplace(c.get(), inplace.data(), 16), ZV_CRYPT_OK);
    EXPECT_EQ(inplace, Bytes(buf + 16, buf + 32));
    EXPECT_EQ(zv_crypt_cipher_encrypt_inplace(c.get(), nullptr, 16), ZV_CRYPT_E_INVALID_ARGUMENT);

    // Final ends the session, so the next update is NOT_INITIALIZED; final on null returns without
    // effect in both directions.
    zv_crypt_cipher_encrypt_final(c.get());
    EXPECT_EQ(zv_crypt_cipher_encrypt(c.get(), buf, out, 16), ZV_CRYPT_E_NOT_INITIALIZED);
    zv_crypt_cipher_encrypt_final(nullptr);
    zv_crypt_cipher_decrypt_final(nullptr);
}

// Encrypts with a rekey rule and with the same rule applied by hand: the
// first section under the key, the rest under the rekeyed key.
TEST(GostlibCoreCipher, MeshingChangesKeyAtSectionEndAndReencryptsRegister)
{
    CryptContext ctx;
    // 1024 + 40 bytes gives one section boundary at byte 1024, followed by a 40-byte tail of five
    // 8-byte blocks. The hand replay below splits the stream at that offset.
    const Bytes iv = pattern(8, 9), plain = pattern(1024 + 40, 5);
    Cipher c(ctx.get(), ZV_CRYPT_ALG_GOST89_A);
    // Only the default rekey rule is set; section stays 0 in params().
    const Bytes meshed = run(c.get(), true, kKey, params(ZV_CRYPT_MODE_CFB, iv, ZV_CRYPT_REKEY_DEFAULT), plain);

    // By hand: the new key decrypts the meshing constant; the register (last
    // ciphertext block) is encrypted once under the new key.
    const Bytes constant = FromHex("6900722264c904238d3adb9646e92ac418feac9400ed0712c086dcc2ef4ca92b");
    // The new key is the ECB decryption of the 32-byte constant under the old key: four 8-byte
    // blocks make one 32-byte key.
    const Bytes newKey = run(c.get(), false, kKey, params(ZV_CRYPT_MODE_ECB, {}), constant);
    // The same run without rekeying must agree on the first 1024 bytes, since the key changes only
    // at the section end.
    const Bytes plainRun = run(c.get(), true, kKey, params(ZV_CRYPT_MODE_CFB, iv), plain);
    EXPECT_EQ(Bytes(meshed.begin(), meshed.begin() + 1024), Bytes(plainRun.begin(), plainRun.begin() + 1024));
    // In CFB the register is the last ciphertext block, here bytes 1016 to 1023.
    const Bytes lastBlock(meshed.begin() + 1016, meshed.begin() + 1024);
    // The new register is that block encrypted once in ECB under the new key, and it serves as the
    // IV of the continuation.
    const Bytes newIv = run(c.get(), true, newKey, params(ZV_CRYPT_MODE_ECB, {}), lastBlock);
    const Bytes tail = run(c.get(), true, newKey, params(ZV_CRYPT_MODE_CFB, newIv),
                           Bytes(plain.begin() + 1024, plain.end()));
    EXPECT_EQ(Bytes(meshed.begin() + 1024, meshed.end()), tail);
}

// A single 4096-byte ACPKM CTR call must leave one rekey done and the section counter back at 0.
// The counts fit a section ending exactly at byte 4096, so the rekey is done inside the call at
// the boundary, not deferred to the next call.
TEST(GostlibCoreCipher, SectionEndRekeyHappensBeforeTheCallReturns)
{
    CryptContext ctx;
    Cipher c(ctx.get(), ZV_CRYPT_ALG_KUZNYECHIK);
    const Bytes iv = pattern(8, 1), data = pattern(4096, 2);
    const zv_crypt_cipher_params ctr = params(ZV_CRYPT_MODE_CTR, iv, ZV_CRYPT_REKEY_ACPKM);
    ASSERT_EQ(zv_crypt_cipher_encrypt_init(c.get(), kKey.data(), 32, &ctr), ZV_CRYPT_OK);
    Bytes out(data.size());
    ASSERT_EQ(zv_crypt_cipher_encrypt(c.get(), data.data(), out.data(), data.size()), ZV_CRYPT_OK);
    EXPECT_EQ(c.get()->rekey_count, 1u);
    EXPECT_EQ(c.get()->section_count, 0u);
}

TEST(GostlibCoreCipher, MasksDifferButOutputsAgreeAndCopiesAreIndependent)
{
    CryptContext ctx;
    Cipher a(ctx.get(), ZV_CRYPT_ALG_KUZNYECHIK), b(ctx.get(), ZV_CRYPT_ALG_KUZNYECHIK);
    const Bytes iv = pattern(16, 4), data = pattern(100, 6);
    const zv_crypt_cipher_params ofb = params(ZV_CRYPT_MODE_OFB, iv);
    ASSERT_EQ(zv_crypt_cipher_encrypt_init(a.get(), kKey.data(), 32, &ofb), ZV_CRYPT_OK);
    ASSERT_EQ(zv_crypt_cipher_encrypt_init(b.get(), kKey.data(), 32, &ofb), ZV_CRYPT_OK);
    // Each init draws fresh masks from the generator, so two ciphers keyed alike hold different
    // schedule bytes, while the outputs compared below agree.
    EXPECT_NE(std::memcmp(a.get()->schedule, b.get()->schedule, a.get()->schedule_size), 0);

    Bytes outA(data.size()), outB(data.size());
    // 33 bytes stops in the middle of the third 16-byte block, so the copy must carry the partly
    // used keystream block with it.
    ASSERT_EQ(zv_crypt_cipher_encrypt(a.get(), data.data(), outA.data(), 33), ZV_CRYPT_OK);
    zv_crypt_cipher *copy = nullptr;
    ASSERT_EQ(zv_crypt_cipher_copy(a.get(), &copy), ZV_CRYPT_OK);
    // 33 + 67 = 100 bytes in two calls on a must equal b's single 100-byte call.
    ASSERT_EQ(zv_crypt_cipher_encrypt(a.get(), data.data() + 33, outA.data() + 33, 67), ZV_CRYPT_OK);
    ASSERT_EQ(zv_crypt_cipher_encrypt(b.get(), data.data(), outB.data(), 100), ZV_CRYPT_OK);
    EXPECT_EQ(outA, outB);

    // The copy continues from byte 33 on its own, after the source is gone.
    zv_crypt_cipher_encrypt_final(a.get());
    Bytes outCopy(67);
    ASSERT_EQ(zv_crypt_cipher_encrypt(copy, data.data() + 33, outCopy.data(), 67), ZV_CRYPT_OK);
    EXPECT_EQ(outCopy, Bytes(outA.begin() + 33, outA.end()));
    zv_crypt_cipher_encrypt_final(copy);
    zv_crypt_cipher_free(copy);

    // A destination that already points at a cipher, here the source itself, is refused, as are a
    // null source and a null destination pointer.
    zv_crypt_cipher *dst = a.get();
    EXPECT_EQ(zv_crypt_cipher_copy(a.get(), &dst), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_cipher_copy(nullptr, &dst), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_cipher_copy(a.get(), nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
}

TEST(GostlibCoreCipher, MasksAreRedrawnEveryEighthRekey)
{
    CryptContext ctx;
    Cipher c(ctx.get(), ZV_CRYPT_ALG_MAGMA);
    const Bytes iv = pattern(4, 1), data(8, 0);
    ASSERT_EQ(c.status(), ZV_CRYPT_OK);
    // One-block sections: every block rekeys.
    const zv_crypt_cipher_params ctr = params(ZV_CRYPT_MODE_CTR, iv, ZV_CRYPT_REKEY_ACPKM, 0, 8);
    ASSERT_EQ(zv_crypt_cipher_encrypt_init(c.get(), kKey.data(), 32, &ctr), ZV_CRYPT_OK);
    // drbg_reseed_counter rises by one per generator request, and ctx_test shows no reseed before
    // 10001 requests, so differences count draws here. The start is taken after init, so the masks
    // drawn at init are not counted.
    auto draws = [&] { return ctx.get()->drbg_reseed_counter; };
    const uint64_t start = draws();
    Bytes out(8);
    for (int rekey = 1; rekey <= 17; rekey++) {
        ASSERT_EQ(zv_crypt_cipher_encrypt(c.get(), data.data(), out.data(), 8), ZV_CRYPT_OK);
        EXPECT_EQ(c.get()->rekey_count, static_cast<uint64_t>(rekey));
    }
    // Three draws in 17 rekeys means a draw at rekey 1 and then every eighth.
    EXPECT_EQ(draws() - start, 3u); // rekeys 1, 9 and 17
}

} // namespace
