// CFB of the 64-bit ciphers with a one-block register runs whole blocks in
// one pass; fed a byte at a time it takes the segment-by-segment path. Both
// must agree, whatever the pieces, in place or not, either way, across the
// key meshing of GOST 28147-89.
#include "test_support.h"

using namespace zv_test;

namespace {

struct CfbCase {
    const char *name;
    uint32_t alg;
};

// Six ciphers with 64-bit blocks; each name becomes the instance's test name.
const CfbCase kCfbCases[] = {
    {"Gost89Z", ZV_CRYPT_ALG_GOST89_Z}, {"Gost89A", ZV_CRYPT_ALG_GOST89_A}, {"Gost89B", ZV_CRYPT_ALG_GOST89_B},
    {"Gost89C", ZV_CRYPT_ALG_GOST89_C}, {"Gost89D", ZV_CRYPT_ALG_GOST89_D}, {"Magma", ZV_CRYPT_ALG_MAGMA},
};

// The data is taken by value, so the caller's buffer is left as it is. One in-place call covers
// the whole buffer between init and final, and final's result is not checked.
Bytes runInPlace(zv_crypt_cipher *c, bool encrypt, const Bytes &key, const zv_crypt_cipher_params &p, Bytes data)
{
    EXPECT_EQ(encrypt ? zv_crypt_cipher_encrypt_init(c, key.data(), key.size(), &p)
                      : zv_crypt_cipher_decrypt_init(c, key.data(), key.size(), &p),
              ZV_CRYPT_OK);
    EXPECT_EQ(encrypt ? zv_crypt_cipher_encrypt_inplace(c, data.data(), data.size())
                      : zv_crypt_cipher_decrypt_inplace(c, data.data(), data.size()),
              ZV_CRYPT_OK);
    encrypt ? zv_crypt_cipher_encrypt_final(c) : zv_crypt_cipher_decrypt_final(c);
    return data;
}

class WholeBlockCfb : public ::testing::TestWithParam<CfbCase> {};

TEST_P(WholeBlockCfb, AgreesWithByteByByteInAnyPiecesBothWays)
{
    // The text is 3 * 1024 + 13 = 3085 bytes, which ends 5 bytes into a block, so a partial last
    // block is always exercised.
    const Bytes key = pattern(32, 0x17), iv = pattern(8, 0x71), plain = pattern(3 * 1024 + 13, 5);
    CryptContext ctx;
    Cipher c(ctx.get(), GetParam().alg);
    ASSERT_EQ(c.status(), ZV_CRYPT_OK);
    const zv_crypt_cipher_params p = params(ZV_CRYPT_MODE_CFB, iv, ZV_CRYPT_REKEY_DEFAULT);

    // Fed one byte per call, this takes the segment path; its output is the reference for every
    // other run.
    const Bytes cipher = run(c.get(), true, key, p, plain, {1});
    // Guards against a cipher that leaves data unchanged, which would let every comparison below
    // pass.
    ASSERT_NE(cipher, plain);
    // The first four pieces add up to 1024, so one piece boundary falls exactly there.
    const std::vector<size_t> uneven = {5, 16, 3, 1000, 24, 1, 333, 7};
    EXPECT_EQ(ToHex(run(c.get(), true, key, p, plain)), ToHex(cipher));
    EXPECT_EQ(ToHex(run(c.get(), true, key, p, plain, uneven)), ToHex(cipher));
    EXPECT_EQ(ToHex(runInPlace(c.get(), true, key, p, plain)), ToHex(cipher));

    EXPECT_EQ(ToHex(run(c.get(), false, key, p, cipher, {1})), ToHex(plain));
    EXPECT_EQ(ToHex(run(c.get(), false, key, p, cipher)), ToHex(plain));
    EXPECT_EQ(ToHex(run(c.get(), false, key, p, cipher, uneven)), ToHex(plain));
    EXPECT_EQ(ToHex(runInPlace(c.get(), false, key, p, cipher)), ToHex(plain));
}

INSTANTIATE_TEST_SUITE_P(GostlibCoreCipher, WholeBlockCfb, ::testing::ValuesIn(kCfbCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
