// The library context and its random generator: argument rules, a failing
// or missing random source, and the reseed schedule.
#include <cstring>
#include <thread>

#include "engine/gostlib/cipher_internal.h"
#include "engine/gostlib/ctx_internal.h"
#include "test_support.h"

using namespace zv_test;

namespace {

// An allocator that counts what is still held.
struct Allocations {
    // Incremented per allocation and decremented per release, so 0 means everything allocated was
    // freed. It is shared by all tests, so a test sets it to 0 before use.
    static inline int live = 0;
    static void *alloc(size_t size)
    {
        live++;
        return std::malloc(size);
    }
    static void release(void *p)
    {
        live--;
        std::free(p);
    }
};

// The ops fields are given as {rng, rng2, malloc, free}. All absent is accepted, a second source
// needs a first, and malloc and free must come as a pair.
TEST(GostlibCoreContext, ArgumentRules)
{
    struct Case {
        const char *name;
        zv_crypt_ops ops;
        zv_crypt_status expected;
    };
    const Case cases[] = {
        {"all absent", {nullptr, nullptr, nullptr, nullptr}, ZV_CRYPT_OK},
        {"rng only", {RngControl::source, nullptr, nullptr, nullptr}, ZV_CRYPT_OK},
        {"rng2 without rng", {nullptr, RngControl::source, nullptr, nullptr}, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"malloc without free", {RngControl::source, nullptr, Allocations::alloc, nullptr},
         ZV_CRYPT_E_INVALID_ARGUMENT},
        {"free without malloc", {RngControl::source, nullptr, nullptr, Allocations::release},
         ZV_CRYPT_E_INVALID_ARGUMENT},
    };
    for (const Case &tc : cases) {
        // Resetting before each case keeps a failure count left over from one case from leaking
        // into the next.
        RngControl::reset();
        zv_crypt_ctx *ctx = nullptr;
        EXPECT_EQ(zv_crypt_new(&tc.ops, &ctx), tc.expected) << tc.name;
        // The context pointer is set exactly when creation succeeds.
        EXPECT_EQ(ctx != nullptr, tc.expected == ZV_CRYPT_OK) << tc.name;
        zv_crypt_free(ctx);
    }
    zv_crypt_ctx *ctx = nullptr;
    // Null ops is refused, but an all-null ops struct is accepted; only a null output pointer is
    // refused with it.
    EXPECT_EQ(zv_crypt_new(nullptr, &ctx), ZV_CRYPT_E_INVALID_ARGUMENT);
    zv_crypt_ops ops{};
    EXPECT_EQ(zv_crypt_new(&ops, nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
    zv_crypt_free(nullptr);
}

// A context without a source can be created, but cipher creation and random output then report
// RNG_NOT_INITIALIZED, and the cipher pointer stays null.
TEST(GostlibCoreContext, WithoutRandomSourceCiphersAndGeneratorRefuse)
{
    zv_crypt_ops ops{};
    zv_crypt_ctx *ctx = nullptr;
    ASSERT_EQ(zv_crypt_new(&ops, &ctx), ZV_CRYPT_OK);
    zv_crypt_cipher *c = nullptr;
    EXPECT_EQ(zv_crypt_cipher_new(ctx, ZV_CRYPT_ALG_KUZNYECHIK, &c), ZV_CRYPT_E_RNG_NOT_INITIALIZED);
    EXPECT_EQ(c, nullptr);
    uint8_t out[8];
    EXPECT_EQ(zv_crypt_random(ctx, out, sizeof out), ZV_CRYPT_E_RNG_NOT_INITIALIZED);
    zv_crypt_free(ctx);
}

TEST(GostlibCoreContext, FailingSourceAtCreationReleasesEverything)
{
    RngControl::reset();
    // The first source call fails. Creation already calls the source once, so creation itself
    // fails and must free whatever it allocated through Allocations.
    RngControl::failuresLeft = 1;
    Allocations::live = 0;
    zv_crypt_ops ops{RngControl::source, nullptr, Allocations::alloc, Allocations::release};
    zv_crypt_ctx *ctx = nullptr;
    EXPECT_EQ(zv_crypt_new(&ops, &ctx), ZV_CRYPT_E_RNG);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(Allocations::live, 0);

    // The same callbacks work once the source does; everything comes back.
    ASSERT_EQ(zv_crypt_new(&ops, &ctx), ZV_CRYPT_OK);
    zv_crypt_cipher *c = nullptr;
    ASSERT_EQ(zv_crypt_cipher_new(ctx, ZV_CRYPT_ALG_MAGMA, &c), ZV_CRYPT_OK);
    // More than one allocation is held, so both the context and the cipher went through the
    // supplied allocator.
    EXPECT_GT(Allocations::live, 1);
    zv_crypt_cipher_free(c);
    zv_crypt_free(ctx);
    EXPECT_EQ(Allocations::live, 0);
}

TEST(GostlibCoreContext, ReseedsAtRequest10001AndAgainAt20001)
{
    CryptContext ctx;
    // Creating the context calls the source exactly once to instantiate the generator.
    EXPECT_EQ(RngControl::calls, 1); // instantiate
    uint8_t out[16];
    for (int request = 1; request <= 10000; request++)
        ASSERT_EQ(zv_crypt_random(ctx.get(), out, request % 2 ? sizeof out : 0), ZV_CRYPT_OK);
    EXPECT_EQ(RngControl::calls, 1);
    // The counter starts at 1 and rises by one per request: 1 + 10000 = 10001.
    EXPECT_EQ(ctx.get()->drbg_reseed_counter, 10001u);

    EXPECT_EQ(zv_crypt_random(ctx.get(), out, 5), ZV_CRYPT_OK);
    EXPECT_EQ(RngControl::calls, 2);
    // Request 10001 reseeds, which is the second source call, and the counter restarts so that it
    // reads 2 after serving the request.
    EXPECT_EQ(ctx.get()->drbg_reseed_counter, 2u);

    // Requests 10002 to 20000 are 9999 more, bringing the counter to 2 + 9999 = 10001, so request
    // 20001 reseeds again.
    for (int request = 10002; request <= 20000; request++)
        ASSERT_EQ(zv_crypt_random(ctx.get(), out, 0), ZV_CRYPT_OK);
    EXPECT_EQ(RngControl::calls, 2);
    EXPECT_EQ(zv_crypt_random(ctx.get(), out, 0), ZV_CRYPT_OK);
    EXPECT_EQ(RngControl::calls, 3);
}

TEST(GostlibCoreContext, ReseedFailingTenTimesWritesNothingAndRetries)
{
    CryptContext ctx;
    uint8_t out[16];
    // Writing the counter directly makes the next request reseed without 10000 calls first.
    ctx.get()->drbg_reseed_counter = 10001; // the next request reseeds
    const uint8_t keyBefore = ctx.get()->drbg_key[0];

    // With ten failures the request calls the source ten times, then fails. It leaves the output,
    // the counter and the first key byte as they were.
    RngControl::failuresLeft = 10;
    std::memset(out, 0xAB, sizeof out);
    EXPECT_EQ(zv_crypt_random(ctx.get(), out, sizeof out), ZV_CRYPT_E_RNG);
    EXPECT_EQ(RngControl::calls, 1 + 10);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), std::vector<uint8_t>(16, 0xAB));
    EXPECT_EQ(ctx.get()->drbg_reseed_counter, 10001u);
    EXPECT_EQ(ctx.get()->drbg_key[0], keyBefore);

    // Nine failures then a success: the reseed goes through on the 10th call.
    RngControl::failuresLeft = 9;
    EXPECT_EQ(zv_crypt_random(ctx.get(), out, sizeof out), ZV_CRYPT_OK);
    EXPECT_EQ(RngControl::calls, 1 + 10 + 10);
    EXPECT_EQ(ctx.get()->drbg_reseed_counter, 2u);
}

TEST(GostlibCoreContext, OutputsDifferAcrossRequestsAndContexts)
{
    CryptContext a, b;
    // 37 bytes is not a multiple of 16, so a partly used last block is also compared.
    Bytes x(37), y(37), z(37);
    ASSERT_EQ(zv_crypt_random(a.get(), x.data(), x.size()), ZV_CRYPT_OK);
    ASSERT_EQ(zv_crypt_random(a.get(), y.data(), y.size()), ZV_CRYPT_OK);
    ASSERT_EQ(zv_crypt_random(b.get(), z.data(), z.size()), ZV_CRYPT_OK);
    EXPECT_NE(x, y);
    EXPECT_NE(x, z);
    EXPECT_EQ(zv_crypt_random(nullptr, x.data(), x.size()), ZV_CRYPT_E_INVALID_ARGUMENT);
}

// Generate as the generator is written, one block at a time: the output
// blocks E_Key(V + 1), E_Key(V + 2), .. then the update from three more.
struct ReferenceGenerator {
    // key is the 32-byte generator key and v is the 16-byte counter block.
    Bytes key, v;
    // Expands the plain, unmasked key schedule on every call, independent of the library's masked
    // schedules.
    Bytes Encrypt(const Bytes &block) const
    {
        uint8_t rk[10][16];
        zv_crypt_kuz_expand_plain(key.data(), rk);
        Bytes out(16);
        zv_crypt_kuz_encrypt_plain(rk, block.data(), out.data());
        return out;
    }
    Bytes NextBlock()
    {
        // Adds 1 to v as a big-endian number. The loop stops at the first byte that does not wrap
        // to 0, so ..01 ff becomes ..02 00.
        for (int i = 15; i >= 0 && ++v[i] == 0; i--)
            ;
        return Encrypt(v);
    }
    Bytes Generate(size_t len)
    {
        Bytes out;
        // Whole blocks are emitted, then the part of one more block that fits. For 37 bytes that
        // is 16 + 16 + 5, with the other 11 bytes of the third block discarded; for 0 bytes no
        // block is emitted.
        while (out.size() < len) {
            Bytes block = NextBlock();
            out.insert(out.end(), block.begin(), block.begin() + std::min<size_t>(16, len - out.size()));
        }
        // Each request ends with three more blocks, 48 bytes in all: the first 32 become the new
        // key and the last 16 the new v, even for a zero-length request.
        Bytes temp;
        for (int i = 0; i < 3; i++) {
            Bytes block = NextBlock();
            temp.insert(temp.end(), block.begin(), block.end());
        }
        key.assign(temp.begin(), temp.begin() + 32);
        v.assign(temp.begin() + 32, temp.end());
        return out;
    }
};

TEST(GostlibCoreContext, GeneratesAsTheWrittenGenerator)
{
    CryptContext ctx;
    zv_crypt_ctx *c = ctx.get();
    // Starts from the library's own key and v, read through the internal header.
    ReferenceGenerator ref{Bytes(c->drbg_key, c->drbg_key + 32), Bytes(c->drbg_v, c->drbg_v + 16)};
    for (size_t len : {0u, 5u, 16u, 37u, 63u, 64u, 68u, 288u}) {
        Bytes out(len);
        ASSERT_EQ(zv_crypt_random(c, out.data(), out.size()), ZV_CRYPT_OK);
        // State is compared after every request, so both the output and the update must match
        // request by request. 64 is exactly four blocks, and 288 is eighteen.
        EXPECT_EQ(ToHex(out), ToHex(ref.Generate(len))) << len << " bytes";
        EXPECT_EQ(ToHex(Bytes(c->drbg_key, c->drbg_key + 32)), ToHex(ref.key)) << len << " bytes";
        EXPECT_EQ(ToHex(Bytes(c->drbg_v, c->drbg_v + 16)), ToHex(ref.v)) << len << " bytes";
    }
}

// One context shared by threads that create, key and use ciphers (every
// init draws masks from the generator) and that create contexts of their own.
TEST(GostlibCoreContext, SharedAcrossThreads)
{
    CryptContext shared;
    const Bytes key = pattern(32, 8), iv = pattern(8, 2), data = pattern(200, 1);
    Cipher reference(shared.get(), ZV_CRYPT_ALG_KUZNYECHIK);
    const Bytes expected = run(reference.get(), true, key, params(ZV_CRYPT_MODE_CTR, iv), data);

    std::vector<std::thread> threads;
    // One slot per thread, and each thread writes only its own slot.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; round++) {
                zv_crypt_ops ops{RngControl::source, nullptr, nullptr, nullptr};
                zv_crypt_ctx *own = nullptr;
                // A failed creation counts as a mismatch; the free below is then called on null,
                // which is accepted.
                if (zv_crypt_new(&ops, &own) != ZV_CRYPT_OK)
                    mismatches[t]++;
                zv_crypt_free(own);
                zv_crypt_cipher *c = nullptr;
                if (zv_crypt_cipher_new(shared.get(), ZV_CRYPT_ALG_KUZNYECHIK, &c) != ZV_CRYPT_OK) {
                    mismatches[t]++;
                    continue;
                }
                const zv_crypt_cipher_params p = params(ZV_CRYPT_MODE_CTR, iv);
                Bytes out(data.size());
                // Output must match the single-threaded reference, although each init draws its
                // own masks from the shared generator.
                if (zv_crypt_cipher_encrypt_init(c, key.data(), key.size(), &p) != ZV_CRYPT_OK ||
                    zv_crypt_cipher_encrypt(c, data.data(), out.data(), out.size()) != ZV_CRYPT_OK || out != expected)
                    mismatches[t]++;
                zv_crypt_cipher_encrypt_final(c);
                zv_crypt_cipher_free(c);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
