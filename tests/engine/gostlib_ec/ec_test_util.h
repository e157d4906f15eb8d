// Helpers shared by the curve, signature and key-agreement tests.
#pragma once

#include <sys/random.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/ec_internal.h"
#include "tests/engine/gost_test_util.h"

namespace gostlib_ec_test {

using gost_test::Bytes;
using gost_test::FromHex;

// A big-endian hex number as a little-endian byte string of len bytes.
inline Bytes LeFromHex(std::string hex, size_t len)
{
    if (hex.size() % 2)
        hex = "0" + hex;
    Bytes be = FromHex(hex);
    Bytes out(be.rbegin(), be.rend());
    out.resize(len, 0);
    return out;
}

inline std::vector<uint64_t> WordsFromHex(const std::string &hex, size_t words)
{
    Bytes le = LeFromHex(hex, words * 8);
    std::vector<uint64_t> out(words);
    zv_crypt_bn_from_bytes(out.data(), words, le.data(), le.size());
    return out;
}

inline Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Random source whose next draws a test can script or make fail; unscripted
// draws come from the system.
struct ScriptedRng {
    static inline std::deque<Bytes> draws;
    static inline bool fail = false;

    static int Draw(uint8_t *out, size_t len)
    {
        if (fail)
            return 1;
        if (draws.empty())
            return getrandom(out, len, 0) == static_cast<ssize_t>(len) ? 0 : 1;
        Bytes next = draws.front();
        draws.pop_front();
        next.resize(len, 0);
        std::memcpy(out, next.data(), len);
        return 0;
    }
    static void Reset()
    {
        draws.clear();
        fail = false;
    }
};

// A context with scripted random sources (or none) and the C allocator; built
// directly so a test controls exactly which sources exist.
struct TestCtx {
    zv_crypt_ctx ctx{};
    explicit TestCtx(bool with_rng = true)
    {
        ScriptedRng::Reset();
        ctx.rng = with_rng ? ScriptedRng::Draw : nullptr;
        ctx.rng2 = ctx.rng;
        ctx.malloc = std::malloc;
        ctx.free = std::free;
    }
};

struct KeyDeleter {
    void operator()(zv_crypt_ec_key *k) const { zv_crypt_ec_key_free(k); }
};
using KeyPtr = std::unique_ptr<zv_crypt_ec_key, KeyDeleter>;

inline KeyPtr NewKey(zv_crypt_ctx *ctx, uint32_t curve_id)
{
    zv_crypt_ec_key *k = nullptr;
    if (zv_crypt_ec_key_new(ctx, ZV_CRYPT_EC_KEY_TYPE_GOST, curve_id, &k) != ZV_CRYPT_OK)
        return nullptr;
    return KeyPtr(k);
}

inline Bytes PublicOf(zv_crypt_ec_key *k)
{
    Bytes out(zv_crypt_ec_public_size(zv_crypt_ec_key_curve(k)));
    size_t len = out.size();
    if (zv_crypt_ec_key_get_public(k, out.data(), &len) != ZV_CRYPT_OK)
        return {};
    return out;
}

inline const uint32_t kAllCurves[] = {
    ZV_CRYPT_CURVE_TC26_256_A, ZV_CRYPT_CURVE_CRYPTOPRO_A, ZV_CRYPT_CURVE_CRYPTOPRO_B,
    ZV_CRYPT_CURVE_CRYPTOPRO_C, ZV_CRYPT_CURVE_TC26_512_A, ZV_CRYPT_CURVE_TC26_512_B,
    ZV_CRYPT_CURVE_TC26_512_C,
};

}  // namespace gostlib_ec_test
