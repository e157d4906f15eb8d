// Helpers shared by the hash, MAC and HMAC tests.
#pragma once

#include <sys/random.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gostlib/zv_crypt.h"
#include "tests/engine/gost_test_util.h"

namespace gostlib_hash_test {

using gost_test::Bytes;
using gost_test::FromHex;
using gost_test::ToHex;

inline Bytes Reversed(Bytes b) { return Bytes(b.rbegin(), b.rend()); }

// Deterministic test data: byte i = (i * 31 + seed) mod 256.
inline Bytes Pattern(size_t len, uint8_t seed = 7)
{
    Bytes out(len);
    for (size_t i = 0; i < len; i++)
        out[i] = static_cast<uint8_t>(i * 31 + seed);
    return out;
}

inline int SystemRng(uint8_t *out, size_t len)
{
    return getrandom(out, len, 0) == static_cast<ssize_t>(len) ? 0 : -1;
}

struct CtxDeleter {
    void operator()(zv_crypt_ctx *ctx) const { zv_crypt_free(ctx); }
};
using CtxPtr = std::unique_ptr<zv_crypt_ctx, CtxDeleter>;

// A library context with the system's random source and allocator.
inline CtxPtr MakeCtx(const zv_crypt_ops &ops = {SystemRng, nullptr, nullptr, nullptr})
{
    zv_crypt_ctx *ctx = nullptr;
    if (zv_crypt_new(&ops, &ctx) != ZV_CRYPT_OK)
        throw std::runtime_error("zv_crypt_new failed");
    return CtxPtr(ctx);
}

}  // namespace gostlib_hash_test
