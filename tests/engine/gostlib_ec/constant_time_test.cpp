// Signing, public-key derivation and key agreement run the same sequence of
// field operations and table reads whatever the private key and the nonce:
// on the curve arithmetic built with its operation counters, keys and
// nonces with few and with many set bits give identical counts.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "ec_test_util.h"
#include "engine/gostlib/ec_op_count.h"

namespace gostlib_ec_test {
namespace {

using Counts = std::array<uint64_t, ZV_OP_KINDS>;

Counts Take()
{
    Counts out;
    for (size_t i = 0; i < out.size(); i++) {
        out[i] = zv_crypt_ec_op_counters[i];
        zv_crypt_ec_op_counters[i] = 0;
    }
    return out;
}

std::string Show(const Counts &c)
{
    return "mul " + std::to_string(c[ZV_OP_FE_MUL]) + ", sqr " + std::to_string(c[ZV_OP_FE_SQR]) + ", add " +
           std::to_string(c[ZV_OP_FE_ADD]) + ", inv " + std::to_string(c[ZV_OP_FE_INV]) + ", table " +
           std::to_string(c[ZV_OP_TABLE_READ]);
}

class GostlibEcConstantTime : public ::testing::TestWithParam<uint32_t> {
protected:
    TestCtx tc;
    const zv_crypt_curve *c = zv_crypt_curve_find(GetParam());
    size_t bytes = zv_crypt_ec_private_size(GetParam());

    Bytes Le(const std::vector<uint64_t> &words) const
    {
        Bytes out(bytes);
        zv_crypt_bn_to_bytes(out.data(), bytes, words.data(), c->words);
        return out;
    }
    // Scalars below q with few and with many bits set (q - 2, as q - 1 times
    // G has x = 0 on a curve whose G has x = 0, which signing rejects).
    std::map<std::string, Bytes> Scalars() const
    {
        const size_t n = c->words;
        std::vector<uint64_t> two(n, 0), sparse(n, 0), ones(n, 0), q2(c->q, c->q + n);
        two[0] = 2;
        sparse[0] = 1;
        sparse[(c->q_bits - 2) / 64] |= uint64_t{1} << ((c->q_bits - 2) % 64);
        for (size_t bit = 0; bit + 1 < c->q_bits; bit++)
            ones[bit / 64] |= uint64_t{1} << (bit % 64);
        q2[0] -= 2;
        return {{"2", Le(two)}, {"2^(bits-2)+1", Le(sparse)}, {"2^(bits-1)-1", Le(ones)}, {"q-2", Le(q2)}};
    }
    KeyPtr KeyWith(const Bytes &priv)
    {
        KeyPtr k = NewKey(&tc.ctx, GetParam());
        EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_key_set(k.get(), nullptr, 0, priv.data(), priv.size(), 1));
        return k;
    }
    // Counts of one call, after a warm-up call that makes the curve's table.
    template <typename Call>
    Counts CountOf(Call call)
    {
        Take();
        call();
        return Take();
    }
};

TEST_P(GostlibEcConstantTime, SigningCountsDoNotDependOnKeyOrNonce)
{
    const auto scalars = Scalars();
    const Bytes digest(bytes, 0x3c);
    auto sign = [&](const Bytes &priv, const Bytes &nonce) {
        KeyPtr k = KeyWith(priv);
        ScriptedRng::draws.push_back(nonce);
        Bytes sig(2 * bytes);
        size_t len = sig.size();
        Take();
        EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_sign(k.get(), digest.data(), digest.size(), sig.data(), &len));
        return Take();
    };
    sign(scalars.begin()->second, scalars.begin()->second);

    std::map<Counts, std::string> seen;
    for (const auto &[dname, d] : scalars)
        for (const auto &[kname, nonce] : scalars)
            seen.emplace(sign(d, nonce), "d = " + dname + ", k = " + kname);
    ASSERT_EQ(1u, seen.size()) << Show(seen.begin()->first) << " for " << seen.begin()->second << " but "
                               << Show(seen.rbegin()->first) << " for " << seen.rbegin()->second;
    const Counts &counts = seen.begin()->first;
    EXPECT_GT(counts[ZV_OP_FE_MUL], 0u);
    EXPECT_EQ(1u, counts[ZV_OP_FE_INV]);
}

TEST_P(GostlibEcConstantTime, PublicKeyAndAgreementCountsDoNotDependOnKey)
{
    const auto scalars = Scalars();
    // The peer's point is public; any valid one will do.
    const Bytes peer = PublicOf(KeyWith(scalars.at("2^(bits-2)+1")).get());
    const Bytes ukm = FromHex("1d80603c8544c727");
    const uint32_t kind = bytes == 32 ? ZV_CRYPT_HASH_STREEBOG256 : ZV_CRYPT_HASH_STREEBOG512;

    std::map<Counts, std::string> derive, agree;
    for (const auto &[name, d] : scalars) {
        KeyPtr k = KeyWith(d);
        derive.emplace(CountOf([&] { PublicOf(k.get()); }), name);
        Bytes out(zv_crypt_hash_size(kind));
        size_t len = out.size();
        agree.emplace(CountOf([&] {
                          EXPECT_EQ(ZV_CRYPT_OK, zv_crypt_ec_vko(kind, k.get(), peer.data(), peer.size(), ukm.data(),
                                                                 ukm.size(), out.data(), &len));
                      }),
                      name);
    }
    EXPECT_EQ(1u, derive.size()) << Show(derive.begin()->first) << " for d = " << derive.begin()->second << " but "
                                 << Show(derive.rbegin()->first) << " for d = " << derive.rbegin()->second;
    EXPECT_EQ(1u, agree.size()) << Show(agree.begin()->first) << " for d = " << agree.begin()->second << " but "
                                << Show(agree.rbegin()->first) << " for d = " << agree.rbegin()->second;
}

INSTANTIATE_TEST_SUITE_P(GostlibEcAllCurves, GostlibEcConstantTime, ::testing::ValuesIn(kAllCurves));

}  // namespace
}  // namespace gostlib_ec_test
