// Signing and verification: the published examples of the signature
// standard, a round trip on every curve, and the refusals.
#include <gtest/gtest.h>

#include <thread>

#include "ec_test_util.h"

namespace gostlib_ec_test {
namespace {

// The example of the standard on its own test curve (a = 7), hex big-endian.
struct Example {
    const char *name;
    size_t bytes;
    uint32_t host_curve;  // a standard curve of the same size carrying the key object
    // Big-endian hex of the example: curve p, a, b, order q and base point, private d, public Q,
    // digest e, nonce k and the signature halves r and s.
    const char *p, *a, *b, *q, *gx, *gy, *d, *qx, *qy, *e, *k, *r, *s;
};

const Example kExamples[] = {
    {"256", 32, ZV_CRYPT_CURVE_CRYPTOPRO_A,
     "8000000000000000000000000000000000000000000000000000000000000431", "7",
     "5FBFF498AA938CE739B8E022FBAFEF40563F6E6A3472FC2A514C0CE9DAE23B7E",
     "8000000000000000000000000000000150FE8A1892976154C59CFC193ACCF5B3", "2",
     "08E2A8A0E65147D4BD6316030E16D19C85C97F0A9CA267122B96ABBCEA7E8FC8",
     "7A929ADE789BB9BE10ED359DD39A72C11B60961F49397EEE1D19CE9891EC3B28",
     "7F2B49E270DB6D90D8595BEC458B50C58585BA1D4E9B788F6689DBD8E56FD80B",
     "26F1B489D6701DD185C8413A977B3CBBAF64D1C593D26627DFFB101A87FF77DA",
     "2DFBC1B372D89A1188C09C52E0EEC61FCE52032AB1022E8E67ECE6672B043EE5",
     "77105C9B20BCD3122823C8CF6FCC7B956DE33814E95B7FE64FED924594DCEAB3",
     "41AA28D2F1AB148280CD9ED56FEDA41974053554A42767B83AD043FD39DC0493",
     "01456C64BA4642A1653C235A98A60249BCD6D3F746B631DF928014F6C5BF9C40"},
    {"512", 64, ZV_CRYPT_CURVE_TC26_512_A,
     "4531ACD1FE0023C7550D267B6B2FEE80922B14B2FFB90F04D4EB7C09B5D2D15DF1D852741AF4704A0458047E80E4546D35B8336FAC224DD81664BBF528BE6373",
     "7",
     "1CFF0806A31116DA29D8CFA54E57EB748BC5F377E49400FDD788B649ECA1AC4361834013B2AD7322480A89CA58E0CF74BC9E540C2ADD6897FAD0A3084F302ADC",
     "4531ACD1FE0023C7550D267B6B2FEE80922B14B2FFB90F04D4EB7C09B5D2D15DA82F2D7ECB1DBAC719905C5EECC423F1D86E25EDBE23C595D644AAF187E6E6DF",
     "24D19CC64572EE30F396BF6EBBFD7A6C5213B3B3D7057CC825F91093A68CD762FD60611262CD838DC6B60AA7EEE804E28BC849977FAC33B4B530F1B120248A9A",
     "2BB312A43BD2CE6E0D020613C857ACDDCFBF061E91E5F2C3F32447C259F39B2C83AB156D77F1496BF7EB3351E1EE4E43DC1A18B91B24640B6DBB92CB1ADD371E",
     "0BA6048AADAE241BA40936D47756D7C93091A0E8514669700EE7508E508B102072E8123B2200A0563322DAD2827E2714A2636B7BFD18AADFC62967821FA18DD4",
     "115DC5BC96760C7B48598D8AB9E740D4C4A85A65BE33C1815B5C320C854621DD5A515856D13314AF69BC5B924C8B4DDFF75C45415C1D9DD9DD33612CD530EFE1",
     "37C7C90CD40B0F5621DC3AC1B751CFA0E2634FA0503B3D52639F5D7FB72AFD61EA199441D943FFE7F0C70A2759A3CDB84C114E1F9339FDF27F35ECA93677BEEC",
     "3754F3CFACC9E0615C4F4A7C4D8DAB531B09B6F9C170C533A71D147035B0C5917184EE536593F4414339976C647C5D5A407ADEDB1D560C4FC6777D2972075B8C",
     "0359E7F4B1410FEACC570456C6801496946312120B39D019D455986E364F365886748ED7A44B3E794434006011842286212273A6D14CF70EA3AF71BB1AE679F1",
     "2F86FA60A081091A23DD795E1E3C689EE512A3C82EE0DCC2643C78EEA8FCACD35492558486B20F1C9EC197C90699850260C93BCBCD9C5C3317E19344E173AE36",
     "1081B394696FFE8E6585E7A9362D26B6325F56778AADBC081C0BFBE933D52FF5823CE288E8C4F362526080DF7F70CE406A6EEB1F56919CB92A9853BDE73E5B4A"},
};

zv_crypt_curve MakeCurve(const Example &ex)
{
    zv_crypt_curve c{};
    // n is the word count: 4 for the 32-byte example and 8 for the 64-byte one.
    const size_t n = ex.bytes / 8;
    auto set = [n](uint64_t *dst, const char *hex) {
        auto w = WordsFromHex(hex, n);
        std::copy(w.begin(), w.end(), dst);
    };
    set(c.p, ex.p);
    set(c.a, ex.a);
    set(c.b, ex.b);
    set(c.q, ex.q);
    set(c.gx, ex.gx);
    set(c.gy, ex.gy);
    c.bytes = ex.bytes;
    c.words = n;
    // q_bits comes from q, not from bytes. The 256-bit example's q has 64 hex digits led by 8, so
    // q_bits is 256. The 512-bit one's q has 128 digits led by 4, so q_bits is 127 * 4 + 3 = 511.
    c.q_bits = zv_crypt_bn_bits(c.q, n);
    c.cofactor = 1;
    c.reduce = zv_crypt_reduce_generic;
    c.dbl = zv_crypt_point_double_general;
    return c;
}

class GostlibEcExample : public ::testing::TestWithParam<Example> {
protected:
    TestCtx tc;
    // The fixture owns the example curve record, and keys from KeyOnExampleCurve point at it, so
    // they must not outlive the fixture.
    zv_crypt_curve curve = MakeCurve(GetParam());

    KeyPtr KeyOnExampleCurve()
    {
        // A key is created on a table curve of the same size to get a valid object, then its curve
        // pointer is switched to the example record.
        KeyPtr k = NewKey(&tc.ctx, GetParam().host_curve);
        if (k)
            k->curve = &curve;
        return k;
    }
    Bytes Le(const char *hex) const { return LeFromHex(hex, GetParam().bytes); }
};

TEST_P(GostlibEcExample, SignsAndVerifiesAsPublished)
{
    const Example &ex = GetParam();
    const Bytes d = Le(ex.d), pub = Concat(Le(ex.qx), Le(ex.qy)), e = Le(ex.e);
    const Bytes sig = Concat(Le(ex.r), Le(ex.s));

    // The public key derived from d alone is the published Q.
    KeyPtr priv_only = KeyOnExampleCurve();
    // Loading d alone with the check on derives Q, which must equal the published Q.
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_set(priv_only.get(), nullptr, 0, d.data(), d.size(), 1));
    EXPECT_EQ(pub, PublicOf(priv_only.get()));

    // The pair passes the full check, and the published signature verifies.
    KeyPtr k = KeyOnExampleCurve();
    // Both halves loaded with the check on means d and Q must agree, so the published pair is
    // consistent.
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_set(k.get(), pub.data(), pub.size(), d.data(), d.size(), 1));
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_verify(k.get(), e.data(), e.size(), sig.data(), sig.size()));

    // With the published nonce (byte length + 8 random bytes), signing gives it back.
    ScriptedRng::draws.push_back(Le(ex.k));
    Bytes out(sig.size());
    size_t len = out.size();
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_sign(k.get(), e.data(), e.size(), out.data(), &len));
    EXPECT_EQ(sig.size(), len);
    EXPECT_EQ(sig, out);

    Bytes other = e;
    // Flipping the lowest bit of e's first, least significant byte must make the published
    // signature fail.
    other[0] ^= 1;
    EXPECT_EQ(ZV_CRYPT_E_INVALID_SIGNATURE,
              zv_crypt_ec_verify(k.get(), other.data(), other.size(), sig.data(), sig.size()));
}

INSTANTIATE_TEST_SUITE_P(GostlibEcStandard, GostlibEcExample, ::testing::ValuesIn(kExamples),
                         [](const auto &info) { return std::string(info.param.name); });

class GostlibEcRoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(GostlibEcRoundTrip, GeneratedKeySignsAndVerifies)
{
    TestCtx tc;
    // Runs once per curve in kAllCurves; the context's random sources are the system ones, since
    // nothing is scripted.
    KeyPtr k = NewKey(&tc.ctx, GetParam());
    ASSERT_TRUE(k);
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_generate(k.get()));
    const size_t bytes = zv_crypt_ec_private_size(GetParam());

    // The verifier holds only the public key, loaded with the full check.
    Bytes pub = PublicOf(k.get());
    ASSERT_EQ(2 * bytes, pub.size());
    KeyPtr verifier = NewKey(&tc.ctx, GetParam());
    // The verifier is a separate key loaded from the public half alone, so verification cannot
    // lean on the signer's d.
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_set(verifier.get(), pub.data(), pub.size(), nullptr, 0, 1));

    Bytes digest(bytes, 0xA5), sig(2 * bytes);
    size_t len = sig.size();
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_sign(k.get(), digest.data(), digest.size(), sig.data(), &len));
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_verify(verifier.get(), digest.data(), digest.size(), sig.data(), len));
    // Byte index bytes is the low byte of s, so this flips one bit of s.
    sig[bytes] ^= 0x10;
    EXPECT_EQ(ZV_CRYPT_E_INVALID_SIGNATURE,
              zv_crypt_ec_verify(verifier.get(), digest.data(), digest.size(), sig.data(), len));

    // A digest that is 0 mod q is signed as 1.
    Bytes zero(bytes, 0), one(bytes, 0);
    one[0] = 1;
    len = sig.size();
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_sign(k.get(), zero.data(), zero.size(), sig.data(), &len));
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_verify(verifier.get(), one.data(), one.size(), sig.data(), len));
}

INSTANTIATE_TEST_SUITE_P(GostlibEcAllCurves, GostlibEcRoundTrip, ::testing::ValuesIn(kAllCurves));

// Refusals on a CryptoPro A key (32-byte numbers).
class GostlibEcSignStatus : public ::testing::Test {
protected:
    TestCtx tc;
    // The key is created in the member initializer and generated in SetUp, so every test starts
    // from a full key pair on CryptoPro A.
    KeyPtr k = NewKey(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A);
    Bytes digest = Bytes(32, 0x5C);

    void SetUp() override { ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_generate(k.get())); }
    Bytes Sign()
    {
        // Signs the fixture's 32-byte digest into a 64-byte buffer, r then s.
        Bytes sig(64);
        size_t len = sig.size();
        EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_sign(k.get(), digest.data(), digest.size(), sig.data(), &len));
        return sig;
    }
};

TEST_F(GostlibEcSignStatus, MalformedSignaturesAreRefused)
{
    const Bytes good = Sign();
    // CryptoPro A's q, little-endian, used to build the r = q and s = q cases.
    const Bytes q = LeFromHex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6C611070995AD10045841B09B761B893", 32);
    const Bytes r(good.begin(), good.begin() + 32), s(good.begin() + 32, good.end());
    // r and s must each lie in [1, q - 1], and each out-of-range half is paired with the other
    // valid half. The signature must be exactly 64 bytes.
    const struct {
        const char *what;
        Bytes sig;
        zv_crypt_status status;
    } cases[] = {
        {"valid", good, ZV_CRYPT_OK},
        {"r = 0", Concat(Bytes(32, 0), s), ZV_CRYPT_E_INVALID_SIGNATURE},
        {"s = 0", Concat(r, Bytes(32, 0)), ZV_CRYPT_E_INVALID_SIGNATURE},
        {"r = q", Concat(q, s), ZV_CRYPT_E_INVALID_SIGNATURE},
        {"s = q", Concat(r, q), ZV_CRYPT_E_INVALID_SIGNATURE},
        {"one byte short", Bytes(good.begin(), good.end() - 1), ZV_CRYPT_E_INVALID_LENGTH},
        {"one byte long", Concat(good, Bytes(1, 0)), ZV_CRYPT_E_INVALID_LENGTH},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.status, zv_crypt_ec_verify(k.get(), digest.data(), digest.size(), c.sig.data(), c.sig.size()))
            << c.what;
    // A 31-byte digest, one short of the key's size, is refused by length.
    EXPECT_EQ(ZV_CRYPT_E_INVALID_LENGTH, zv_crypt_ec_verify(k.get(), digest.data(), 31, good.data(), good.size()));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT, zv_crypt_ec_verify(k.get(), digest.data(), 32, nullptr, 64));
}

TEST_F(GostlibEcSignStatus, SignReportsSizesAndFailures)
{
    Bytes sig(64);
    size_t len = 0;
    // A null output buffer is a size query; a short buffer fails and still writes back the needed
    // 64.
    EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_sign(k.get(), digest.data(), 32, nullptr, &len));
    EXPECT_EQ(64u, len);
    len = 63;
    EXPECT_EQ(ZV_CRYPT_E_INVALID_LENGTH, zv_crypt_ec_sign(k.get(), digest.data(), 32, sig.data(), &len));
    EXPECT_EQ(64u, len);
    // The digest must be exactly 32 bytes here, and the length pointer must not be null.
    EXPECT_EQ(ZV_CRYPT_E_INVALID_LENGTH, zv_crypt_ec_sign(k.get(), digest.data(), 33, sig.data(), &len));
    EXPECT_EQ(ZV_CRYPT_E_INVALID_ARGUMENT, zv_crypt_ec_sign(k.get(), digest.data(), 32, sig.data(), nullptr));

    ScriptedRng::fail = true;
    len = 64;
    EXPECT_EQ(ZV_CRYPT_E_RNG, zv_crypt_ec_sign(k.get(), digest.data(), 32, sig.data(), &len));
    ScriptedRng::fail = false;

    // A nonce source that only ever yields 0 or 1 exhausts the draws.
    ScriptedRng::draws.assign(32, Bytes(40, 0));
    EXPECT_EQ(ZV_CRYPT_E_RNG, zv_crypt_ec_sign(k.get(), digest.data(), 32, sig.data(), &len));
    ScriptedRng::draws.clear();

    // Only rng is cleared while rng2 stays set, and signing reports no random source.
    tc.ctx.rng = nullptr;
    EXPECT_EQ(ZV_CRYPT_E_RNG_NOT_INITIALIZED, zv_crypt_ec_sign(k.get(), digest.data(), 32, sig.data(), &len));

    KeyPtr pub_only = NewKey(&tc.ctx, ZV_CRYPT_CURVE_CRYPTOPRO_A);
    Bytes pub = PublicOf(k.get());
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_set(pub_only.get(), pub.data(), pub.size(), nullptr, 0, 1));
    // A key holding only the public half is refused for signing as an invalid key.
    EXPECT_EQ(ZV_CRYPT_E_INVALID_KEY, zv_crypt_ec_sign(pub_only.get(), digest.data(), 32, sig.data(), &len));
}

TEST(GostlibEcVerifyStatus, VerifyWithoutAnyKeyMaterialIsNotInitialized)
{
    TestCtx tc;
    KeyPtr k = NewKey(&tc.ctx, ZV_CRYPT_CURVE_TC26_512_A);
    Bytes digest(64), sig(128, 1);
    // A new key with neither half loaded cannot verify.
    EXPECT_EQ(ZV_CRYPT_E_NOT_INITIALIZED, zv_crypt_ec_verify(k.get(), digest.data(), 64, sig.data(), 128));
}

// Verifiers on several threads share a key holding only d: Q is computed once
// under the key's spin flag and every thread sees it.
TEST(GostlibEcConcurrency, ThreadsShareTheLazilyComputedPublicKey)
{
    TestCtx tc;
    KeyPtr k = NewKey(&tc.ctx, ZV_CRYPT_CURVE_TC26_512_C);
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_generate(k.get()));
    Bytes digest(64, 0x3C), sig(128);
    size_t len = sig.size();
    // One signature is made up front, and every thread verifies it with the same key.
    ASSERT_EQ(ZV_CRYPT_OK, zv_crypt_ec_sign(k.get(), digest.data(), digest.size(), sig.data(), &len));

    zv_crypt_status results[4];
    std::vector<std::thread> threads;
    // Each thread writes only its own results slot. Joining all threads before the slots are read
    // orders those writes before the checks.
    for (auto &r : results)
        threads.emplace_back([&, out = &r] {
            *out = zv_crypt_ec_verify(k.get(), digest.data(), digest.size(), sig.data(), sig.size());
        });
    for (auto &t : threads)
        t.join();
    for (auto r : results)
        EXPECT_EQ(ZV_CRYPT_OK, r);
}

}  // namespace
}  // namespace gostlib_ec_test
