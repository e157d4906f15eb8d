// The curve table and the arithmetic under it: each curve's published
// parameters are consistent, and field, scalar and point arithmetic agree
// with GMP and with each other on random values.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>

#include "ec_test_util.h"

namespace gostlib_ec_test {
namespace {

struct Mpz {
    mpz_t v;
    Mpz() { mpz_init(v); }
    explicit Mpz(const uint64_t *w, size_t n)
    {
        mpz_init(v);
        mpz_import(v, n, -1, sizeof(uint64_t), 0, 0, w);
    }
    ~Mpz() { mpz_clear(v); }
    std::string Hex() const
    {
        // mpz_get_str allocates the text when given a null buffer; it is released with free after
        // being copied into the string.
        char *text = mpz_get_str(nullptr, 16, v);
        std::string out(text);
        free(text);
        return out;
    }
    // Exports into n + 1 zeroed words, least significant word first, so a value of up to n + 1
    // words stays inside the buffer; the low n words are then kept. A zero value exports nothing
    // and leaves n zero words.
    std::vector<uint64_t> Words(size_t n) const
    {
        std::vector<uint64_t> out(n + 1, 0);
        mpz_export(out.data(), nullptr, -1, sizeof(uint64_t), 0, 0, v);
        out.resize(n);
        return out;
    }
};

class GostlibEcCurve : public ::testing::TestWithParam<uint32_t> {
protected:
    // Each test instance looks up its curve record by the parameter id; the pointer is null for an
    // id the table lacks, which the first test asserts against.
    const zv_crypt_curve *c = zv_crypt_curve_find(GetParam());
    // Seeded with the curve id, so every run draws the same values for a given curve and a failing
    // round can be replayed.
    std::mt19937_64 gen{GetParam()};

    // A random value below m (n words).
    std::vector<uint64_t> Below(const uint64_t *m)
    {
        // Fills n words with random bits and reduces them modulo m in place, so the result lies in
        // [0, m) and may be zero.
        std::vector<uint64_t> v(c->words);
        for (auto &w : v)
            w = gen();
        zv_crypt_bn_mod(v.data(), v.data(), c->words, m, c->words);
        return v;
    }
};

TEST_P(GostlibEcCurve, PublishedParametersAreConsistent)
{
    ASSERT_NE(c, nullptr);
    const size_t n = c->words;
    // Private keys take one coordinate's byte count and public keys two, x then y.
    EXPECT_EQ(c->bytes, zv_crypt_ec_private_size(GetParam()));
    EXPECT_EQ(2 * c->bytes, zv_crypt_ec_public_size(GetParam()));
    EXPECT_EQ(c->q_bits, zv_crypt_bn_bits(c->q, n));
    EXPECT_EQ(1, zv_crypt_point_on_curve(c->gx, c->gy, c));

    // q G is the point at infinity and (q - 1) G = -G.
    uint64_t x[ZV_BN_MAX_WORDS] = {0}, y[ZV_BN_MAX_WORDS] = {0};
    // Multiplying G by its order q must give the point at infinity, which point_mul reports by
    // returning 0; x and y are then not compared.
    EXPECT_EQ(0, zv_crypt_point_mul(x, y, c->q, c->gx, c->gy, c));
    uint64_t q1[ZV_BN_MAX_WORDS] = {0}, one[ZV_BN_MAX_WORDS] = {1}, neg_gy[ZV_BN_MAX_WORDS] = {0};
    // With one = 1 in the low word, q1 = q - 1; -G keeps x and has y = p - gy, held in neg_gy.
    zv_crypt_bn_sub(q1, c->q, one, n);
    zv_crypt_bn_sub(neg_gy, c->p, c->gy, n);
    ASSERT_EQ(1, zv_crypt_point_mul(x, y, q1, c->gx, c->gy, c));
    EXPECT_EQ(0, zv_crypt_bn_cmp(x, c->gx, n));
    EXPECT_EQ(0, zv_crypt_bn_cmp(y, neg_gy, n));

    // p and q are (probable) primes.
    Mpz p(c->p, n), q(c->q, n);
    // Uses 30 Miller-Rabin rounds; mpz_probab_prime_p returns 0 only for a number it has proven
    // composite.
    EXPECT_GT(mpz_probab_prime_p(p.v, 30), 0);
    EXPECT_GT(mpz_probab_prime_p(q.v, 30), 0);
}

TEST_P(GostlibEcCurve, FieldAndScalarArithmeticMatchGmp)
{
    const size_t n = c->words;
    Mpz p(c->p, n), q(c->q, n), expect;
    std::vector<uint64_t> pm1(c->p, c->p + n);
    // p is an odd prime, so its low word is at least 1, and decrementing it gives p - 1 without a
    // borrow.
    pm1[0] -= 1;

    for (int i = 0; i < 300; i++) {
        // The first rounds use the extremes, where reductions carry most.
        auto a = i == 0 ? pm1 : Below(c->p);
        auto b = i <= 1 ? pm1 : Below(c->p);
        Mpz ma(a.data(), n), mb(b.data(), n);
        uint64_t r[ZV_BN_MAX_WORDS];

        zv_crypt_fe_mul(r, a.data(), b.data(), c);
        mpz_mul(expect.v, ma.v, mb.v);
        mpz_mod(expect.v, expect.v, p.v);
        ASSERT_EQ(expect.Words(n), std::vector<uint64_t>(r, r + n)) << "mul round " << i;

        zv_crypt_fe_sqr(r, a.data(), c);
        mpz_mul(expect.v, ma.v, ma.v);
        mpz_mod(expect.v, expect.v, p.v);
        ASSERT_EQ(expect.Words(n), std::vector<uint64_t>(r, r + n)) << "sqr round " << i;

        zv_crypt_fe_sub(r, a.data(), b.data(), c);
        mpz_sub(expect.v, ma.v, mb.v);
        // mpz_mod always yields a value in [0, p), so a negative a - b is brought back into range,
        // and fe_sub must give that same value.
        mpz_mod(expect.v, expect.v, p.v);
        ASSERT_EQ(expect.Words(n), std::vector<uint64_t>(r, r + n)) << "sub round " << i;

        auto s = Below(c->q);
        // Zero has no inverse modulo q; skipping it drops only the inverse check, the last one in
        // the round.
        if (zv_crypt_bn_is_zero(s.data(), n))
            continue;
        Mpz ms(s.data(), n);
        ASSERT_EQ(1, zv_crypt_bn_mod_inv(r, s.data(), c->q, n));
        mpz_invert(expect.v, ms.v, q.v);
        ASSERT_EQ(expect.Words(n), std::vector<uint64_t>(r, r + n)) << "inverse round " << i;
    }
}

TEST_P(GostlibEcCurve, SimultaneousMultiplicationMatchesLadder)
{
    const size_t n = c->words;
    for (int i = 0; i < 3; i++) {
        auto d = Below(c->q), k1 = Below(c->q), k2 = Below(c->q);
        uint64_t qx[ZV_BN_MAX_WORDS], qy[ZV_BN_MAX_WORDS], x1[ZV_BN_MAX_WORDS],
            y1[ZV_BN_MAX_WORDS], x2[ZV_BN_MAX_WORDS], y2[ZV_BN_MAX_WORDS], t[ZV_BN_MAX_WORDS];
        ASSERT_EQ(1, zv_crypt_point_mul(qx, qy, d.data(), c->gx, c->gy, c));
        ASSERT_EQ(1, zv_crypt_point_on_curve(qx, qy, c));
        // k1 G + k2 (d G) = (k1 + k2 d) G
        ASSERT_EQ(1, zv_crypt_point_mul2(x1, y1, k1.data(), k2.data(), qx, qy, c));
        zv_crypt_bn_mod_mul(t, k2.data(), d.data(), c->q, n);
        zv_crypt_bn_mod_add(t, t, k1.data(), c->q, n);
        ASSERT_EQ(1, zv_crypt_point_mul(x2, y2, t, c->gx, c->gy, c));
        EXPECT_EQ(0, zv_crypt_bn_cmp(x1, x2, n));
        EXPECT_EQ(0, zv_crypt_bn_cmp(y1, y2, n));
    }
}

// The table of multiples of G gives the ladder's result for every scalar
// below 2^q_bits, the top windows' edge cases and infinity included.
TEST_P(GostlibEcCurve, BaseMultiplicationMatchesLadder)
{
    const size_t n = c->words;
    std::vector<std::vector<uint64_t>> scalars;
    auto with = [&](std::vector<uint64_t> v) { scalars.push_back(std::move(v)); };
    // all has the low q_bits bits set and top only bit q_bits - 1; for q_bits = 256 these are four
    // all-ones words and a last word holding 1 << 63.
    std::vector<uint64_t> q(c->q, c->q + n), one(n, 0), top(n, 0), all(n, 0);
    one[0] = 1;
    for (size_t bit = 0; bit < c->q_bits; bit++)
        all[bit / 64] |= uint64_t{1} << (bit % 64);
    top[(c->q_bits - 1) / 64] = uint64_t{1} << ((c->q_bits - 1) % 64);
    // Zero and q both give infinity and one gives G; the q - delta and q + delta scalars for delta
    // from 1 to 33 sit on either side of the order.
    with(std::vector<uint64_t>(n, 0));
    with(one);
    with(q);
    with(all);
    with(top);
    for (uint64_t delta : {1u, 2u, 3u, 31u, 32u, 33u}) {
        std::vector<uint64_t> below(n), above(n), d(n, 0);
        d[0] = delta;
        zv_crypt_bn_sub(below.data(), q.data(), d.data(), n);
        zv_crypt_bn_add(above.data(), q.data(), d.data(), n);
        with(below);
        with(above);
    }
    for (int i = 0; i < 8; i++) {
        auto k = Below(c->q);
        with(k);
        // Twice the same top window makes the last addition a doubling.
        std::vector<uint64_t> twin(n, 0);
        // twin = k + 2^(q_bits - 8); with q_bits = 256 that sets bit 56 of word 3 before k is
        // added.
        twin[(c->q_bits - 8) / 64] = uint64_t{1} << ((c->q_bits - 8) % 64);
        zv_crypt_bn_add(twin.data(), twin.data(), k.data(), n);
        with(twin);
    }

    for (const auto &k : scalars) {
        uint64_t x1[ZV_BN_MAX_WORDS] = {0}, y1[ZV_BN_MAX_WORDS] = {0};
        uint64_t x2[ZV_BN_MAX_WORDS] = {0}, y2[ZV_BN_MAX_WORDS] = {0};
        // Both multiplications return 0 for infinity, so their return values must agree before the
        // coordinates mean anything; each message prints k in hex to identify the failing scalar.
        const int ladder = zv_crypt_point_mul(x1, y1, k.data(), c->gx, c->gy, c);
        ASSERT_EQ(ladder, zv_crypt_point_mul_base(x2, y2, k.data(), c)) << Mpz(k.data(), n).Hex();
        if (ladder) {
            EXPECT_EQ(0, zv_crypt_bn_cmp(x1, x2, n)) << Mpz(k.data(), n).Hex();
            EXPECT_EQ(0, zv_crypt_bn_cmp(y1, y2, n)) << Mpz(k.data(), n).Hex();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GostlibEcAllCurves, GostlibEcCurve, ::testing::ValuesIn(kAllCurves));

TEST(GostlibEcCurveTable, UnknownIdsHaveNoRecordAndNoSizes)
{
    // Ids outside the table must give no record and size 0 from both size queries.
    for (uint32_t id : {0u, 41u, 46u, 73u, 77u}) {
        EXPECT_EQ(nullptr, zv_crypt_curve_find(id)) << id;
        EXPECT_EQ(0u, zv_crypt_ec_public_size(id)) << id;
        EXPECT_EQ(0u, zv_crypt_ec_private_size(id)) << id;
    }
}

}  // namespace
}  // namespace gostlib_ec_test
