/*
 * Checks the library's TLSTREE derivation against a chain rebuilt from the peer's HMAC. That chain
 * turns a 32-byte root into a record key through three KDF_256 levels labelled "level1" to
 * "level3", each seeded with the big-endian sequence number ANDed with one of three masks. The
 * fixture makes one tree per test from a fresh context, and set_key must come before derive.
 * Through the internal header the tests also read and corrupt the cached levels k1 to k3 and
 * last_seq, to show which levels a derive reuses.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/gostlib/tlstree_internal.h"
#include "peer.h"

using namespace gostlib_kdf_test;

namespace {

// Each mask keeps more top bits than the one before, so level 1 changes least often. The
// Kuznyechik masks clear 32, 19 and 6 low bits, so their levels change every 2^32, 2^19 and 64
// numbers; the Magma masks clear 38, 25 and 12.
const uint64_t kKuzMasks[3] = {0xFFFFFFFF00000000, 0xFFFFFFFFFFF80000, 0xFFFFFFFFFFFFFFC0};
const uint64_t kMagmaMasks[3] = {0xFFFFFFC000000000, 0xFFFFFFFFFE000000, 0xFFFFFFFFFFFFF000};
const Bytes kRoot = hex("f0d1c2b3a4958677685a4b3c2d1e0f00112233445566778899aabbccddeeff01");

// Most significant byte first: 0x0102 becomes six zero bytes, then 01 02.
Bytes be64(uint64_t v)
{
    Bytes out(8);
    for (int i = 7; i >= 0; i--, v >>= 8)
        out[i] = static_cast<uint8_t>(v);
    return out;
}

// The three levels computed from scratch with the peer's HMAC.
Bytes expectedKey(const uint64_t *masks, uint64_t seq)
{
    Bytes k = kRoot;
    for (int j = 0; j < 3; j++) {
        const std::string label = "level" + std::to_string(j + 1);
        // Each level is keyed by the one before. With the Kuznyechik masks, seq 63 masks to 0 at
        // every level, so it yields the key of seq 0.
        k = peer::kdf256(k, Bytes(label.begin(), label.end()), be64(seq & masks[j]));
    }
    return k;
}

class GostlibKdfTlstree : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(zv_crypt_tlstree_new(holder.ctx, &tree), ZV_CRYPT_OK); }
    void TearDown() override
    {
        zv_crypt_tlstree_clear(tree);
        zv_crypt_tlstree_free(tree);
    }
    Bytes derive(uint64_t seq)
    {
        Bytes out(32);
        EXPECT_EQ(zv_crypt_tlstree_derive(tree, seq, out.data(), out.size()), ZV_CRYPT_OK);
        return out;
    }
    CtxHolder holder;
    zv_crypt_tlstree *tree = nullptr;
};

TEST_F(GostlibKdfTlstree, DerivesTheKeyOfEverySequenceNumber)
{
    // The order crosses level boundaries both ways: 63 to 64 changes only level 3, 2^19 changes
    // level 2, 2^32 changes level 1, and 5 goes back down. UINT64_MAX - 1 differs from UINT64_MAX
    // only in bit 0, which every mask clears.
    const uint64_t seqs[] = {0, 63, 64, 1u << 19, (1u << 19) + 64, UINT64_C(1) << 32, 5,
                             UINT64_MAX, UINT64_MAX - 1};
    for (const uint64_t *masks : {kKuzMasks, kMagmaMasks}) {
        // The second set_key, with the Magma masks, must not reuse the levels cached in the
        // Kuznyechik round.
        ASSERT_EQ(zv_crypt_tlstree_set_key(tree, kRoot.data(), kRoot.size(), masks), ZV_CRYPT_OK);
        for (uint64_t seq : seqs)
            EXPECT_EQ(derive(seq), expectedKey(masks, seq)) << "seq " << seq;
    }
}

TEST_F(GostlibKdfTlstree, RecomputesOnlyTheLevelsWhoseMaskedBitsChanged)
{
    // With the Kuznyechik masks, starting from seq 0: the first level that the
    // second derive recomputes.
    struct Step {
        uint64_t seq;
        int firstRecomputed; // 4: none
    } steps[] = {{63, 4}, {64, 3}, {1u << 19, 2}, {UINT64_C(1) << 32, 1}};
    // Trace for {64, 3}: a corrupted k2 spoils the key because k3 is rebuilt from it. A corrupted
    // k1 does not, since k3 comes from the intact k2, and a corrupted k3 is simply recomputed.
    for (const Step &step : steps) {
        for (int corrupted = 1; corrupted <= 3; corrupted++) {
            // Calling set_key on each pass undoes the last corruption and resets the cache before
            // derive(0) fills it.
            ASSERT_EQ(zv_crypt_tlstree_set_key(tree, kRoot.data(), 32, kKuzMasks), ZV_CRYPT_OK);
            derive(0);
            uint8_t *level[] = {tree->k1, tree->k2, tree->k3};
            level[corrupted - 1][0] ^= 1;
            // A corrupted level spoils the output only when the next level is
            // derived from it, or when it is K3 and nothing is recomputed.
            const bool fresh = step.firstRecomputed != corrupted + 1;
            EXPECT_EQ(derive(step.seq) == expectedKey(kKuzMasks, step.seq), fresh)
                << "seq " << step.seq << ", level " << corrupted << " corrupted";
        }
    }
}

// From the cases: each mask must be a run of ones from the top bit, nonzero and short of all 64
// bits, and C1 must keep fewer top bits than C2, and C2 fewer than C3.
TEST_F(GostlibKdfTlstree, AcceptsOnlyTopAlignedOrderedMasks)
{
    struct Case {
        const char *what;
        uint64_t masks[3];
        zv_crypt_status expected;
    } cases[] = {
        {"kuznyechik", {kKuzMasks[0], kKuzMasks[1], kKuzMasks[2]}, ZV_CRYPT_OK},
        {"magma", {kMagmaMasks[0], kMagmaMasks[1], kMagmaMasks[2]}, ZV_CRYPT_OK},
        {"63 one bits", {0x8000000000000000, 0xF000000000000000, 0xFFFFFFFFFFFFFFFE}, ZV_CRYPT_OK},
        {"zero bit between ones", {0xFFFFFFFF00000000, 0xFFFFFFFFFFF80000, 0xFFFFFFFFFFFFFF7F},
         ZV_CRYPT_E_INVALID_ARGUMENT},
        {"zero mask", {0, kKuzMasks[1], kKuzMasks[2]}, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"all 64 bits", {kKuzMasks[0], kKuzMasks[1], UINT64_MAX}, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"C1 above C2", {kKuzMasks[1], kKuzMasks[0], kKuzMasks[2]}, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"C2 above C3", {kKuzMasks[0], kKuzMasks[2], kKuzMasks[1]}, ZV_CRYPT_E_INVALID_ARGUMENT},
        {"low bits", {0x00000000FFFFFFFF, 0x00000000FFFFFFFF, 0x00000000FFFFFFFF},
         ZV_CRYPT_E_INVALID_ARGUMENT},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zv_crypt_tlstree_set_key(tree, kRoot.data(), 32, c.masks), c.expected) << c.what;
    EXPECT_EQ(zv_crypt_tlstree_set_key(tree, kRoot.data(), 31, kKuzMasks),
              ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(zv_crypt_tlstree_set_key(tree, kRoot.data(), 32, nullptr),
              ZV_CRYPT_E_INVALID_ARGUMENT);
}

TEST_F(GostlibKdfTlstree, DeriveNeedsARootKey)
{
    uint8_t out[32];
    EXPECT_EQ(zv_crypt_tlstree_derive(tree, 0, out, 32), ZV_CRYPT_E_NOT_INITIALIZED);
    ASSERT_EQ(zv_crypt_tlstree_set_key(tree, kRoot.data(), 32, kKuzMasks), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_tlstree_derive(tree, 0, out, 31), ZV_CRYPT_E_INVALID_LENGTH);
    EXPECT_EQ(zv_crypt_tlstree_derive(tree, 0, nullptr, 32), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_tlstree_derive(tree, 0, out, 32), ZV_CRYPT_OK);
    ASSERT_EQ(zv_crypt_tlstree_clear(tree), ZV_CRYPT_OK);
    EXPECT_EQ(zv_crypt_tlstree_derive(tree, 0, out, 32), ZV_CRYPT_E_NOT_INITIALIZED);
    EXPECT_EQ(Bytes(tree->root, tree->root + 32), Bytes(32, 0));
    EXPECT_EQ(Bytes(tree->k3, tree->k3 + 32), Bytes(32, 0));
}

TEST_F(GostlibKdfTlstree, CopyCarriesRootMasksAndCache)
{
    ASSERT_EQ(zv_crypt_tlstree_set_key(tree, kRoot.data(), 32, kMagmaMasks), ZV_CRYPT_OK);
    derive(4096);
    zv_crypt_tlstree *copy = nullptr;
    ASSERT_EQ(zv_crypt_tlstree_copy(tree, &copy), ZV_CRYPT_OK);
    EXPECT_EQ(copy->last_seq, 4096u);
    Bytes out(32);
    // From 4096 to 2^30 the Magma level-1 mask still gives 0, so only levels 2 and 3 are
    // recomputed. A right answer therefore needs the copied k1 as well as the root and masks.
    ASSERT_EQ(zv_crypt_tlstree_derive(copy, 1u << 30, out.data(), 32), ZV_CRYPT_OK);
    EXPECT_EQ(out, expectedKey(kMagmaMasks, 1u << 30));
    zv_crypt_tlstree_clear(copy);
    zv_crypt_tlstree_free(copy);

    zv_crypt_tlstree *self = tree;
    // self already points at the source, so the copy would go into the object it reads.
    EXPECT_EQ(zv_crypt_tlstree_copy(tree, &self), ZV_CRYPT_E_INVALID_ARGUMENT);
    EXPECT_EQ(zv_crypt_tlstree_copy(nullptr, &copy), ZV_CRYPT_E_INVALID_ARGUMENT);
}

TEST_F(GostlibKdfTlstree, SharedObjectGivesEachThreadItsOwnKey)
{
    ASSERT_EQ(zv_crypt_tlstree_set_key(tree, kRoot.data(), 32, kKuzMasks), ZV_CRYPT_OK);
    const uint64_t seqs[] = {1, 100, 1u << 20, UINT64_C(3) << 40};
    std::vector<Bytes> expected;
    for (uint64_t seq : seqs)
        expected.push_back(expectedKey(kKuzMasks, seq));
    std::vector<int> mismatches(std::size(seqs), 0);
    std::vector<std::thread> threads;
    // Each thread derives its own sequence number 25 times on the one shared object, and the
    // numbers differ at some level. Each thread counts only into its own slot of mismatches.
    for (size_t t = 0; t < std::size(seqs); t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; i++) {
                Bytes out(32);
                if (zv_crypt_tlstree_derive(tree, seqs[t], out.data(), 32) != ZV_CRYPT_OK ||
                    out != expected[t])
                    mismatches[t]++;
            }
        });
    for (std::thread &th : threads)
        th.join();
    for (size_t t = 0; t < std::size(seqs); t++)
        EXPECT_EQ(mismatches[t], 0) << "seq " << seqs[t];
}

} // namespace
