// GOST hashes against the published examples and against nettle.
#include <gtest/gtest.h>
#include <nettle/gosthash94.h>
#include <nettle/streebog.h>

#include <cstring>

#include "engine/gostlib/zv_crypt_hash.h"
#include "test_util.h"

using namespace gostlib_hash_test;

namespace {

// Lets `std::unique_ptr` release hash objects through the library's own free call.
struct HashDeleter {
    void operator()(zv_crypt_hash *h) const { zv_crypt_hash_free(h); }
};
using HashPtr = std::unique_ptr<zv_crypt_hash, HashDeleter>;

// Each object is reset right after creation and the test expects OK. Failures are only EXPECTed,
// so the returned pointer may be null.
HashPtr NewHash(zv_crypt_ctx *ctx, uint32_t kind)
{
    zv_crypt_hash *h = nullptr;
    EXPECT_EQ(zv_crypt_hash_new(ctx, kind, &h), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_hash_reset(h), ZV_CRYPT_OK);
    return HashPtr(h);
}

Bytes Final(zv_crypt_hash *h)
{
    // 64 bytes is the largest digest. The buffer is then cut to the length `final` reports, so
    // 32-byte kinds yield 32 bytes.
    Bytes out(64);
    size_t len = out.size();
    EXPECT_EQ(zv_crypt_hash_final(h, out.data(), &len), ZV_CRYPT_OK);
    out.resize(len);
    return out;
}

// Digest through the object API, the message fed in pieces of at most `chunk`.
Bytes Digest(zv_crypt_ctx *ctx, uint32_t kind, const Bytes &msg, size_t chunk)
{
    // The pieces are at most `chunk` bytes each: a 10-byte message with chunk 4 is fed as 4, 4 and
    // 2. An empty message gets no update call at all.
    HashPtr h = NewHash(ctx, kind);
    for (size_t off = 0; off < msg.size(); off += chunk)
        zv_crypt_hash_update(h.get(), msg.data() + off, std::min(chunk, msg.size() - off));
    return Final(h.get());
}

// Nettle's CryptoPro-parameter GOST 94 serves `ZV_CRYPT_HASH_GOST94`, and its test-parameter
// variant serves `ZV_CRYPT_HASH_GOST94_TEST`. Any kind other than the three named cases falls
// through to Streebog-512.
Bytes NettleDigest(uint32_t kind, const Bytes &msg)
{
    Bytes out(zv_crypt_hash_size(kind));
    switch (kind) {
    case ZV_CRYPT_HASH_GOST94: {
        gosthash94cp_ctx c;
        gosthash94cp_init(&c);
        gosthash94cp_update(&c, msg.size(), msg.data());
        gosthash94cp_digest(&c, out.size(), out.data());
        break;
    }
    case ZV_CRYPT_HASH_GOST94_TEST: {
        gosthash94_ctx c;
        gosthash94_init(&c);
        gosthash94_update(&c, msg.size(), msg.data());
        gosthash94_digest(&c, out.size(), out.data());
        break;
    }
    case ZV_CRYPT_HASH_STREEBOG256: {
        streebog256_ctx c;
        streebog256_init(&c);
        streebog256_update(&c, msg.size(), msg.data());
        streebog256_digest(&c, out.size(), out.data());
        break;
    }
    default: {
        streebog512_ctx c;
        streebog512_init(&c);
        streebog512_update(&c, msg.size(), msg.data());
        streebog512_digest(&c, out.size(), out.data());
        break;
    }
    }
    return out;
}

// Copies the characters without the terminating zero, so `""` gives an empty message.
Bytes Text(const char *s) { return Bytes(s, s + std::strlen(s)); }

// The two messages of the 2012 standard, as published (most significant byte
// first), so that message and digest read in reverse.
const char *kStreebogM1 =
    "323130393837363534333231303938373635343332313039383736353433323130393837363534333231303938373635343332313039383736353433323130";
const char *kStreebogM2 =
    "fbe2e5f0eee3c820fbeafaebef20fffbf0e1e0f0f520e0ed20e8ece0ebe5f0f2f120fff0eeec20f120faf2fee5e2202ce8f6f3ede220e8e6eee1e8f0f2d1202ce8f0f2e5e220e5d1";

// One published example per entry. When `reversed` is set, the digest is byte-reversed before
// comparison, just as the message is reversed when the table is built.
struct Published {
    uint32_t kind;
    Bytes message;
    const char *digest;  // as printed in the standard
    bool reversed;       // printed as a number, most significant byte first
};

TEST(GostlibHashVectors, PublishedExamples)
{
    const Published cases[] = {
        {ZV_CRYPT_HASH_STREEBOG512, Reversed(FromHex(kStreebogM1)),
         "486f64c1917879417fef082b3381a4e211c324f074654c38823a7b76f830ad00fa1fbae42b1285c0352f227524bc9ab16254288dd6863dccd5b9f54a1ad0541b",
         true},
        {ZV_CRYPT_HASH_STREEBOG256, Reversed(FromHex(kStreebogM1)),
         "00557be5e584fd52a449b16b0251d05d27f94ab76cbaa6da890b59d8ef1e159d", true},
        {ZV_CRYPT_HASH_STREEBOG512, Reversed(FromHex(kStreebogM2)),
         "28fbc9bada033b1460642bdcddb90c3fb3e56c497ccd0f62b8a2ad4935e85f037613966de4ee00531ae60f3b5a47f8dae06915d5f2f194996fcabf2622e6881e",
         true},
        {ZV_CRYPT_HASH_STREEBOG256, Reversed(FromHex(kStreebogM2)),
         "508f7e553c06501d749a66fc28c6cac0b005746d97537fa85d9e40904efed29d", true},
        {ZV_CRYPT_HASH_GOST94_TEST, Text(""),
         "ce85b99cc46752fffee35cab9a7b0278abb4c2d2055cff685af4912c49490f8d", false},
        {ZV_CRYPT_HASH_GOST94_TEST, Text("abc"),
         "f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d", false},
        {ZV_CRYPT_HASH_GOST94_TEST, Text("The quick brown fox jumps over the lazy dog"),
         "77b7fa410c9ac58a25f49bca7d0468c9296529315eaca76bd1a10f376d1f4294", false},
        {ZV_CRYPT_HASH_GOST94, Text(""),
         "981e5f3ca30c841487830f84fb433e13ac1101569b9c13584ac483234cd656c0", false},
        {ZV_CRYPT_HASH_GOST94, Text("abc"),
         "b285056dbf18d7392d7677369524dd14747459ed8143997e163b2986f92fd42c", false},
        {ZV_CRYPT_HASH_GOST94, Text("The quick brown fox jumps over the lazy dog"),
         "9004294a361a508c586fe53d1f1b02746765e71b765472786e4770d565830a76", false},
    };
    CtxPtr ctx = MakeCtx({});
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " length " << c.message.size());
        Bytes expected = c.reversed ? Reversed(FromHex(c.digest)) : FromHex(c.digest);
        // A chunk of `size + 1` feeds the whole message in one update. The one-shot call below
        // must then agree with the object API.
        EXPECT_EQ(ToHex(Digest(ctx.get(), c.kind, c.message, c.message.size() + 1)), ToHex(expected));
        Bytes oneshot(zv_crypt_hash_size(c.kind));
        zv_crypt_hash_oneshot(c.kind, c.message.data(), c.message.size(), oneshot.data());
        EXPECT_EQ(ToHex(oneshot), ToHex(expected));
    }
}

// Every block-boundary case, whole and in pieces that straddle the blocks.
TEST(GostlibHashVectors, MatchNettleAcrossLengthsAndSplits)
{
    // Lengths sit on and around 32 and 64 bytes, plus a multi-block 1000, to cover each kind's
    // block-boundary padding.
    const size_t lengths[] = {0, 1, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000};
    // Chunks of 1, 7 and 33 bytes straddle block edges, while 4096 feeds every message whole.
    const size_t chunks[] = {1, 7, 33, 4096};
    CtxPtr ctx = MakeCtx({});
    // Kinds 0 to 3 are the four supported kinds. Seeding `Pattern` with the kind gives each kind
    // different input.
    for (uint32_t kind = 0; kind <= 3; kind++) {
        for (size_t len : lengths) {
            Bytes msg = Pattern(len, static_cast<uint8_t>(kind));
            std::string expected = ToHex(NettleDigest(kind, msg));
            for (size_t chunk : chunks) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " length " << len << " chunk " << chunk);
                EXPECT_EQ(ToHex(Digest(ctx.get(), kind, msg, chunk)), expected);
            }
        }
    }
}

TEST(GostlibHashApi, SizesKindsAndCreation)
{
    EXPECT_EQ(zv_crypt_hash_size(ZV_CRYPT_HASH_GOST94), 32u);
    EXPECT_EQ(zv_crypt_hash_size(ZV_CRYPT_HASH_STREEBOG256), 32u);
    EXPECT_EQ(zv_crypt_hash_size(ZV_CRYPT_HASH_STREEBOG512), 64u);
    EXPECT_EQ(zv_crypt_hash_size(ZV_CRYPT_HASH_GOST94_TEST), 32u);
    // An unknown kind reports size 0.
    EXPECT_EQ(zv_crypt_hash_size(4), 0u);

    CtxPtr ctx = MakeCtx({});
    zv_crypt_hash *h = nullptr;
    EXPECT_EQ(zv_crypt_hash_new(nullptr, 1, &h), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_hash_new(ctx.get(), 1, nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
    // A creation refused for an unknown kind leaves the out pointer null.
    EXPECT_EQ(zv_crypt_hash_new(ctx.get(), 4, &h), ZV_CRYPT_E_BAD_ALG);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(zv_crypt_hash_new(ctx.get(), ZV_CRYPT_HASH_GOST94_TEST, &h), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_hash_kind(h), ZV_CRYPT_HASH_GOST94_TEST);
    EXPECT_EQ(zv_crypt_hash_kind(nullptr), 0u);
    EXPECT_EQ(zv_crypt_hash_reset(nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
    zv_crypt_hash_free(h);
    // Freeing null must be accepted.
    zv_crypt_hash_free(nullptr);

    Bytes out(32, 0xaa);
    // Input and output share one buffer filled with 0xaa, so any write by the one-shot call with
    // unknown kind 4 would show.
    zv_crypt_hash_oneshot(4, out.data(), out.size(), out.data());
    EXPECT_EQ(out, Bytes(32, 0xaa));
}

// An allocator that fails the n-th request and counts what is still held.
int g_fail_at = 0;
// Counts every allocation request since the last reset.
int g_requests = 0;
// Counts allocations not yet freed. Zero after a failed creation means everything obtained before
// the failure was released.
int g_held = 0;
void *FailingMalloc(size_t size)
{
    // The request number is incremented before the compare, so it starts at 1. With `g_fail_at` at
    // 0 no request ever fails; with 2, only the second request fails.
    if (++g_requests == g_fail_at)
        return nullptr;
    ++g_held;
    return std::malloc(size);
}
void CountingFree(void *p)
{
    --g_held;
    std::free(p);
}

TEST(GostlibHashApi, AllocationFailureReleasesEverything)
{
    // The allocator pair goes in the third and fourth slots of the context setup; the first two
    // are left null.
    CtxPtr ctx = MakeCtx({nullptr, nullptr, FailingMalloc, CountingFree});
    // Creation is expected to fail with NO_MEMORY whether the first or the second request fails,
    // so creating a Streebog-512 object must make at least two requests.
    for (int fail_at : {1, 2}) {
        g_requests = 0;
        g_held = 0;
        g_fail_at = fail_at;
        zv_crypt_hash *h = nullptr;
        EXPECT_EQ(zv_crypt_hash_new(ctx.get(), ZV_CRYPT_HASH_STREEBOG512, &h), ZV_CRYPT_E_NO_MEMORY);
        EXPECT_EQ(g_held, 0) << "failing request " << fail_at;
    }
    // Back to 0 so that later allocations through this allocator, including the context teardown,
    // never fail.
    g_fail_at = 0;
}

TEST(GostlibHashApi, FinalLengthRules)
{
    CtxPtr ctx = MakeCtx({});
    Bytes msg = Pattern(100);
    HashPtr h = NewHash(ctx.get(), ZV_CRYPT_HASH_STREEBOG512);
    zv_crypt_hash_update(h.get(), msg.data(), 50);
    // A zero-length update and a null update of 10 bytes must add nothing. The check below finds
    // the digest equal to the plain 100-byte message.
    zv_crypt_hash_update(h.get(), msg.data() + 50, 0);
    zv_crypt_hash_update(h.get(), nullptr, 10);

    Bytes out(64);
    // A too-small buffer is refused, and `len` is raised to the 64 bytes needed.
    size_t len = 63;
    EXPECT_EQ(zv_crypt_hash_final(h.get(), out.data(), &len), ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(len, 64u);
    // A null output with `len` 0 is a size query and must not finish the object.
    len = 0;
    EXPECT_EQ(zv_crypt_hash_final(h.get(), nullptr, &len), ZV_CRYPT_OK);
    EXPECT_EQ(len, 64u);
    EXPECT_EQ(zv_crypt_hash_final(h.get(), out.data(), nullptr), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_hash_final(nullptr, out.data(), &len), ZV_CRYPT_E_INVALID_ARGUMENT);

    // None of the refused calls touched the message.
    zv_crypt_hash_update(h.get(), msg.data() + 50, 50);
    // The digest equals Nettle's over all 100 bytes, which confirms the ignored updates, the size
    // query and the refused finals left the state intact.
    EXPECT_EQ(Final(h.get()), NettleDigest(ZV_CRYPT_HASH_STREEBOG512, msg));

    // A reset object starts over.
    EXPECT_EQ(zv_crypt_hash_reset(h.get()), ZV_CRYPT_OK);
    zv_crypt_hash_update(h.get(), msg.data(), msg.size());
    EXPECT_EQ(Final(h.get()), NettleDigest(ZV_CRYPT_HASH_STREEBOG512, msg));
}

TEST(GostlibHashApi, CopiesAreIndependent)
{
    CtxPtr ctx = MakeCtx({});
    Bytes a = Pattern(150, 1), b = Pattern(150, 2);
    for (uint32_t kind = 0; kind <= 3; kind++) {
        // The first 70 bytes of `a` go in before the copy, so the copy must carry a partial block
        // for every kind.
        HashPtr h = NewHash(ctx.get(), kind);
        zv_crypt_hash_update(h.get(), a.data(), 70);

        zv_crypt_hash *self = h.get();
        // Copying onto the source object itself is refused.
        EXPECT_EQ(zv_crypt_hash_copy(h.get(), &self), ZV_CRYPT_E_INVALID_ARGUMENT);
        EXPECT_EQ(zv_crypt_hash_copy(nullptr, &self), ZV_CRYPT_E_INVALID_ARGUMENT);
        zv_crypt_hash *raw = nullptr;
        ASSERT_EQ(zv_crypt_hash_copy(h.get(), &raw), ZV_CRYPT_OK);
        HashPtr copy(raw);
        EXPECT_EQ(zv_crypt_hash_kind(copy.get()), kind);

        // The copy's expected message is the shared 70-byte prefix of `a` followed by bytes 70 to
        // 149 of `b`.
        Bytes expected_b(a.begin(), a.begin() + 70);
        expected_b.insert(expected_b.end(), b.begin() + 70, b.end());
        zv_crypt_hash_update(h.get(), a.data() + 70, 80);
        zv_crypt_hash_update(copy.get(), b.data() + 70, 80);
        EXPECT_EQ(Final(h.get()), NettleDigest(kind, a)) << "kind " << kind;
        EXPECT_EQ(Final(copy.get()), NettleDigest(kind, expected_b)) << "kind " << kind;
    }
}

}  // namespace
