// Shared helpers of the core library tests: hex strings, a counting random
// source and a library context that lives for one test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/gostlib/zv_crypt.h"
#include "tests/engine/gost_test_util.h"

namespace zv_test {

using gost_test::Bytes;
using gost_test::FromHex;
using gost_test::ToHex;

inline Bytes pattern(size_t len, uint8_t seed = 1)
{
    Bytes out(len);
    for (size_t i = 0; i < len; i++)
        out[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return out;
}

// A random source the tests can count and make fail; callable from any thread.
struct RngControl {
    // Counts every call, failed ones included.
    static inline std::atomic<int> calls = 0;
    static inline std::atomic<int> failuresLeft = 0;
    static int source(uint8_t *out, size_t len)
    {
        calls++;
        // fetch_sub returns the value before the decrement. With failuresLeft at 2, calls one and
        // two fail and the third succeeds.
        if (failuresLeft.fetch_sub(1) > 0)
            return 1;
        // Undoes the decrement that took the count below zero, so it rests at 0.
        failuresLeft.store(0);
        // Each thread seeds its own engine, so threads share no engine state.
        thread_local std::mt19937 engine{std::random_device{}()};
        for (size_t i = 0; i < len; i++)
            out[i] = static_cast<uint8_t>(engine());
        return 0;
    }
    static void reset()
    {
        calls = 0;
        failuresLeft = 0;
    }
};

class CryptContext {
public:
    CryptContext()
    {
        // Resetting first makes calls count from this context's creation, which the reseed test
        // expects to read 1. EXPECT_EQ lets a failed creation continue with a null context.
        RngControl::reset();
        zv_crypt_ops ops{RngControl::source, nullptr, nullptr, nullptr};
        EXPECT_EQ(zv_crypt_new(&ops, &ctx_), ZV_CRYPT_OK);
    }
    ~CryptContext() { zv_crypt_free(ctx_); }
    CryptContext(const CryptContext &) = delete;
    CryptContext &operator=(const CryptContext &) = delete;
    zv_crypt_ctx *get() const { return ctx_; }

private:
    zv_crypt_ctx *ctx_ = nullptr;
};

// Owns one cipher context.
class Cipher {
public:
    // The status is kept for the test to check. On failure c_ stays null, and freeing null is
    // accepted.
    Cipher(zv_crypt_ctx *ctx, uint32_t alg) { status_ = zv_crypt_cipher_new(ctx, alg, &c_); }
    ~Cipher() { zv_crypt_cipher_free(c_); }
    Cipher(const Cipher &) = delete;
    Cipher &operator=(const Cipher &) = delete;
    zv_crypt_cipher *get() const { return c_; }
    zv_crypt_status status() const { return status_; }

private:
    zv_crypt_cipher *c_ = nullptr;
    zv_crypt_status status_;
};

// Unlike p() in cipher_rules_test, rekey defaults to ZV_CRYPT_REKEY_NONE. Value-initialisation
// leaves any fields not set here zero.
inline zv_crypt_cipher_params params(uint32_t mode, const Bytes &iv, uint32_t rekey = ZV_CRYPT_REKEY_NONE,
                                     uint64_t segment = 0, uint64_t section = 0)
{
    zv_crypt_cipher_params p{};
    p.mode = mode;
    p.rekey = rekey;
    p.section = section;
    p.segment = segment;
    // An empty IV becomes a null pointer, not a pointer to zero bytes.
    p.iv = iv.empty() ? nullptr : iv.data();
    p.iv_len = iv.size();
    return p;
}

// Runs one direction over data cut into the given pieces (cycled).
inline Bytes run(zv_crypt_cipher *c, bool encrypt, const Bytes &key, const zv_crypt_cipher_params &p,
                 const Bytes &data, const std::vector<size_t> &pieces = {})
{
    // run() initialises every time, so one cipher can be reused across runs.
    zv_crypt_status st = encrypt ? zv_crypt_cipher_encrypt_init(c, key.data(), key.size(), &p)
                                 : zv_crypt_cipher_decrypt_init(c, key.data(), key.size(), &p);
    EXPECT_EQ(st, ZV_CRYPT_OK);
    Bytes out(data.size());
    size_t done = 0, piece = 0;
    while (done < data.size()) {
        // Empty pieces means one call over all the data. Otherwise the sizes cycle and the last is
        // clipped: for 32 bytes with {1,5,17,3}, the calls are 1,5,17,3,1,5.
        size_t take = pieces.empty() ? data.size() : pieces[piece++ % pieces.size()];
        take = std::min(take, data.size() - done);
        st = encrypt ? zv_crypt_cipher_encrypt(c, data.data() + done, out.data() + done, take)
                     : zv_crypt_cipher_decrypt(c, data.data() + done, out.data() + done, take);
        EXPECT_EQ(st, ZV_CRYPT_OK);
        done += take;
    }
    // Final is called even when data was empty and no update was made.
    encrypt ? zv_crypt_cipher_encrypt_final(c) : zv_crypt_cipher_decrypt_final(c);
    return out;
}

} // namespace zv_test
