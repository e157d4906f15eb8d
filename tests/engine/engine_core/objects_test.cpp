/*
 * Tests the engine's small object types. These are ops tables filled lazily under an
 * initialisation lock, the mutex, the copy-on-write buffer with its shared blocks, and the
 * process-wide crypt context. It also tests the lookup tables that map OpenSSL ids to library
 * constants. Each object is a value struct whose ops pointer is set even for a null object, so
 * release can be called on it. The fixture makes the initialisation lock before each test and
 * frees it after, and the table test depends on that.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <thread>

#include "engine/crypt_holder.h"
#include "engine/ec_key.h"
#include "engine/engine_objects.h"
#include "engine/util/cow_buffer.h"
#include "engine/util/lookups.h"
#include "engine/util/mtx.h"

namespace {

// A class of the test's own, so that its table starts unfilled in any order.
struct probe_ops {
    // The only slot, set by probeFill and null until then.
    void (*release)(void *self);
};
// Counts fills, so the table test can show the fill ran exactly once.
int probeFills = 0;
void probeRelease(void *) {}
void probeFill(probe_ops *t)
{
    ++probeFills;
    t->release = probeRelease;
}
ZV_ENG_TABLE_GETTER(probe_get_ops, probe_ops, probeFill)

class EngineCoreObjects : public ::testing::Test {
protected:
    // Each test starts with the lock in place. TearDown frees it, so a test that frees the lock
    // itself must recreate it before returning.
    void SetUp() override { ASSERT_EQ(zv_eng_init_lock_new(), 1); }
    void TearDown() override { zv_eng_init_lock_free(); }
};

std::string contents(const zv_eng_cow_buffer &b)
{
    const unsigned char *data = zv_eng_cow_buffer_data(&b);
    // A buffer with no block has null data, which reads as an empty string.
    return data != nullptr ? std::string(reinterpret_cast<const char *>(data), zv_eng_cow_buffer_size(&b)) : "";
}

uint64_t capacity(const zv_eng_cow_buffer &b)
{
    // Zero while no block has been allocated.
    return b.rec->block != nullptr ? b.rec->block->capacity : 0;
}

bool add(zv_eng_cow_buffer &b, const std::string &s)
{
    return b.ops->add(&b, reinterpret_cast<const unsigned char *>(s.data()), s.size()) == 1;
}

TEST_F(EngineCoreObjects, EmptyObjectsReleaseToNothing)
{
    zv_eng_mtx m = zv_eng_mtx_null();
    zv_eng_cow_buffer b = zv_eng_cow_buffer_null();
    zv_eng_ec_key k = zv_eng_ec_key_null();
    ASSERT_NE(m.ops, nullptr);
    ASSERT_NE(b.ops, nullptr);
    ASSERT_NE(k.ops, nullptr);
    // Releasing a null object must do nothing, and the buffer still reads as empty afterwards.
    m.ops->release(&m);
    b.ops->release(&b);
    k.ops->release(&k);
    EXPECT_EQ(zv_eng_cow_buffer_data(&b), nullptr);
    EXPECT_EQ(zv_eng_cow_buffer_size(&b), 0u);
}

TEST_F(EngineCoreObjects, TablesNeedTheInitialisationLockOnlyToFill)
{
    // Frees the fixture's lock to show that a table never filled cannot be filled without it.
    zv_eng_init_lock_free();
    EXPECT_EQ(probe_get_ops(), nullptr); // never filled, no lock
    EXPECT_EQ(probeFills, 0);
    ASSERT_EQ(zv_eng_init_lock_new(), 1);
    const probe_ops *filled = probe_get_ops();
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->release, probeRelease);
    EXPECT_EQ(probe_get_ops(), filled);
    zv_eng_init_lock_free();
    EXPECT_EQ(probe_get_ops(), filled); // stays filled without the lock
    EXPECT_EQ(probeFills, 1);
    // Recreates the lock so TearDown has one to free.
    ASSERT_EQ(zv_eng_init_lock_new(), 1);
}

TEST_F(EngineCoreObjects, MutexLocksAndUnlocks)
{
    zv_eng_mtx m = zv_eng_mtx_new();
    ASSERT_NE(m.rec, nullptr);
    EXPECT_EQ(m.ops->lock(&m), 1);
    EXPECT_EQ(m.ops->unlock(&m), 1);
    m.ops->release(&m);
}

TEST_F(EngineCoreObjects, CowBufferGrowsGeometrically)
{
    zv_eng_cow_buffer b = zv_eng_cow_buffer_new();
    ASSERT_NE(b.rec, nullptr);
    EXPECT_EQ(zv_eng_cow_buffer_size(&b), 0u);
    EXPECT_EQ(zv_eng_cow_buffer_data(&b), nullptr);
    // Adding zero bytes still allocates a first block, of capacity 16.
    ASSERT_TRUE(add(b, ""));
    EXPECT_EQ(capacity(b), 16u);
    EXPECT_EQ(zv_eng_cow_buffer_size(&b), 0u);
    b.ops->release(&b);

    const struct {
        size_t first, second;
        uint64_t capacity;
    } cases[] = {{17, 0, 32}, {32, 1, 64}, {16, 0, 16}, {16, 1, 32}, {100, 0, 128}};
    for (const auto &c : cases) {
        zv_eng_cow_buffer g = zv_eng_cow_buffer_new();
        const std::string first(c.first, 'a'), second(c.second, 'b');
        ASSERT_TRUE(add(g, first));
        ASSERT_TRUE(add(g, second));
        EXPECT_EQ(capacity(g), c.capacity) << c.first << "+" << c.second;
        EXPECT_EQ(contents(g), first + second);
        g.ops->release(&g);
    }
}

TEST_F(EngineCoreObjects, CowBufferClonesCopyOnlyOnAppend)
{
    zv_eng_cow_buffer a = zv_eng_cow_buffer_new();
    ASSERT_TRUE(add(a, "hello"));
    // The clone shares a's block and raises its count to 2, copying no bytes.
    zv_eng_cow_buffer b = a.ops->clone(&a);
    ASSERT_NE(b.rec, nullptr);
    EXPECT_EQ(b.rec->block, a.rec->block); // shared until someone appends
    EXPECT_EQ(a.rec->block->refs, 2);

    // Appending to a shared block first gives b its own copy. Afterwards a still reads "hello" and
    // both counts are 1.
    ASSERT_TRUE(add(b, " world"));
    EXPECT_NE(b.rec->block, a.rec->block);
    EXPECT_EQ(contents(a), "hello");
    EXPECT_EQ(contents(b), "hello world");
    EXPECT_EQ(a.rec->block->refs, 1);
    EXPECT_EQ(b.rec->block->refs, 1);

    // Releasing a leaves b's separate block untouched.
    a.ops->release(&a);
    EXPECT_EQ(contents(b), "hello world");
    b.ops->release(&b);

    zv_eng_cow_buffer empty = zv_eng_cow_buffer_new();
    zv_eng_cow_buffer emptyClone = zv_eng_cow_buffer_clone(&empty);
    // Cloning a buffer that never allocated a block shares nothing, so the clone has no block
    // either.
    EXPECT_EQ(emptyClone.rec->block, nullptr);
    empty.ops->release(&empty);
    emptyClone.ops->release(&emptyClone);
}

TEST_F(EngineCoreObjects, CryptContextIsMadeOnceAcrossThreads)
{
    // Before the holder is initialised, the getter returns null rather than creating a context.
    EXPECT_EQ(zv_eng_get0_crypt(), nullptr); // holder not initialised yet
    ASSERT_EQ(zv_eng_crypt_holder_init(), 1);
    zv_crypt_ctx *seen[2] = {nullptr, nullptr};
    // Two threads racing on the first get must both see the same single context.
    std::thread t1([&] { seen[0] = zv_eng_get0_crypt(); });
    std::thread t2([&] { seen[1] = zv_eng_get0_crypt(); });
    t1.join();
    t2.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(zv_eng_get0_crypt(), seen[0]);
    zv_eng_crypt_holder_finish();
    // After finish, the getter returns null again.
    EXPECT_EQ(zv_eng_get0_crypt(), nullptr);
}

TEST(EngineCoreLookups, ParameterSetsToCurves)
{
    // 840 and 843 both give 43, and 842 and 844 both give 45. The values 0 and 997, which no row
    // maps, fall back to 43.
    const struct {
        int nid, curve;
    } cases[] = {{840, 43}, {841, 44}, {842, 45}, {843, 43}, {844, 45}, {1148, 42}, {1184, 43},
                 {1185, 44}, {1186, 45}, {998, 74},  {999, 75},  {1149, 76}, {0, 43},    {997, 43}};
    for (const auto &c : cases)
        EXPECT_EQ(zv_eng_paramset_to_curve(c.nid), c.curve) << c.nid;
}

TEST(EngineCoreLookups, DigestsCiphersAndModes)
{
    EXPECT_EQ(zv_eng_md_to_hash_kind(809), 0);
    EXPECT_EQ(zv_eng_md_to_hash_kind(982), 1);
    EXPECT_EQ(zv_eng_md_to_hash_kind(983), 2);
    // Digest nid 0 falls back to the same kind as 982.
    EXPECT_EQ(zv_eng_md_to_hash_kind(0), 1);

    // Parameter sets 823 and 828 and the unknown value 0 all give 16.
    const struct {
        unsigned nid;
        int alg;
    } params[] = {{824, 17}, {825, 18}, {826, 19}, {827, 20}, {823, 16}, {828, 16}, {0, 16}};
    for (const auto &c : params)
        EXPECT_EQ(zv_eng_cipher_paramset_to_alg(c.nid), c.alg) << c.nid;

    // Only the EVP mode bits matter, so NO_PADDING and CUSTOM_IV make no difference. The counter
    // flag turns OFB into mode 1 instead of 5, and GCM gives 3 like CFB.
    const struct {
        unsigned long flags;
        bool counter;
        int mode;
    } modes[] = {{EVP_CIPH_ECB_MODE, false, 0},
                 {EVP_CIPH_CBC_MODE | EVP_CIPH_NO_PADDING, false, 4},
                 {EVP_CIPH_CFB_MODE, false, 3},
                 {EVP_CIPH_OFB_MODE, false, 5},
                 {EVP_CIPH_OFB_MODE, true, 1},
                 {EVP_CIPH_CTR_MODE | EVP_CIPH_CUSTOM_IV, false, 2},
                 {EVP_CIPH_GCM_MODE, false, 3}};
    for (const auto &c : modes)
        EXPECT_EQ(zv_eng_cipher_mode(c.flags, c.counter), c.mode) << std::hex << c.flags;
}

TEST(EngineCoreLookups, TlstreeMasks)
{
    // The argument 32 or 64 picks a table. Each table holds three masks, each keeping more high
    // bits than the one before, followed by a zero.
    const uint64_t *magma = zv_eng_tlstree_masks(32);
    EXPECT_EQ(magma[0], 0xFFFFFFC000000000ULL);
    EXPECT_EQ(magma[1], 0xFFFFFFFFFE000000ULL);
    EXPECT_EQ(magma[2], 0xFFFFFFFFFFFFF000ULL);
    EXPECT_EQ(magma[3], 0u);
    const uint64_t *kuznyechik = zv_eng_tlstree_masks(64);
    EXPECT_EQ(kuznyechik[0], 0xFFFFFFFF00000000ULL);
    EXPECT_EQ(kuznyechik[1], 0xFFFFFFFFFFF80000ULL);
    EXPECT_EQ(kuznyechik[2], 0xFFFFFFFFFFFFFFC0ULL);
    EXPECT_EQ(kuznyechik[3], 0u);
}

} // namespace
