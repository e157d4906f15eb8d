// GOST hash digests through OpenSSL's EVP interface with the engine's EVP_MDs,
// checked against nettle's streebog and gosthash94cp.
#include <gtest/gtest.h>
#include <nettle/nettle-meta.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <memory>
#include <string>

#include "engine/digests.h"
#include "engine/engine_errors.h"
#include "test_engine.h"

using zv_test::Bytes;

namespace {

using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Returns a fresh EVP_MD_CTX that is freed by EVP_MD_CTX_free.
MdCtx newCtx()
{
    return MdCtx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
}

// Computes the reference digest through nettle's generic hash table: a scratch context of
// context_size bytes and one update with the whole message.
Bytes nettleDigest(const nettle_hash &h, const Bytes &msg)
{
    std::vector<uint8_t> state(h.context_size);
    Bytes out(h.digest_size);
    h.init(state.data());
    h.update(state.data(), msg.size(), msg.data());
    h.digest(state.data(), out.size(), out.data());
    return out;
}

// Pairs an engine digest NID with the nettle hash that must give the same output.
struct HashCase {
    int nid;
    const nettle_hash *peer;
};

const HashCase kHashes[] = {
    {NID_id_GostR3411_94, &nettle_gosthash94cp},
    {NID_id_GostR3411_2012_256, &nettle_streebog256},
    {NID_id_GostR3411_2012_512, &nettle_streebog512},
};

// Engine digest of msg fed in chunks of `chunk` bytes (0 = all at once).
Bytes engineDigest(int nid, const Bytes &msg, size_t chunk)
{
    // The digests engine is passed to EVP_DigestInit_ex explicitly, so the engine's implementation
    // runs.
    const EVP_MD *md = zv_test::engineMd(nid);
    auto ctx = newCtx();
    EXPECT_EQ(EVP_DigestInit_ex(ctx.get(), md, zv_test::digestsEngine()), 1);
    // A chunk of 0 means one update with the whole message, and an empty message makes no update
    // at all. For example, 65 bytes in chunks of 7 gives nine updates of 7 bytes and then one of
    // 2.
    size_t step = chunk ? chunk : msg.size();
    for (size_t off = 0; off < msg.size(); off += step)
        EXPECT_EQ(EVP_DigestUpdate(ctx.get(), msg.data() + off, std::min(step, msg.size() - off)), 1);
    // The buffer is sized from the digest, and the length reported by the final call must equal
    // that size.
    Bytes out(EVP_MD_get_size(md));
    unsigned int len = 0;
    EXPECT_EQ(EVP_DigestFinal_ex(ctx.get(), out.data(), &len), 1);
    EXPECT_EQ(len, out.size());
    return out;
}

}  // namespace

TEST(EngineDigests, CallbackListsTheSevenNidsInTableOrder)
{
    ENGINE *e = zv_test::digestsEngine();
    ASSERT_NE(e, nullptr);
    const int *nids = nullptr;
    // With md null, the callback returns its NID list and the count.
    ASSERT_EQ(engine_digests(e, nullptr, &nids, 0), 7);
    const std::vector<int> expected = {809, 982, 983, 815, 976, 1017, 1192};
    EXPECT_EQ(std::vector<int>(nids, nids + 7), expected);

    const EVP_MD *md = nullptr;
    // A NID the engine does not serve returns 0, leaves md null and records an invalid-argument
    // reason.
    EXPECT_EQ(engine_digests(e, &md, nullptr, NID_sha256), 0);
    EXPECT_EQ(md, nullptr);
    EXPECT_EQ(zv_test::lastEngineReason(), ERR_R_PASSED_INVALID_ARGUMENT & ERR_REASON_MASK);
}

TEST(EngineDigests, HashesMatchNettleWholeAndInPieces)
{
    // The lengths sit around 32 and 64 bytes, the block sizes of GOST R 34.11-94 and Streebog, so
    // partial, exact and spilling blocks are all exercised.
    const size_t lengths[] = {0, 1, 31, 32, 33, 63, 64, 65, 200, 1000};
    for (const auto &c : kHashes) {
        for (size_t len : lengths) {
            Bytes msg = zv_test::pattern(len, static_cast<uint8_t>(len));
            Bytes expected = nettleDigest(*c.peer, msg);
            EXPECT_EQ(engineDigest(c.nid, msg, 0), expected) << "nid " << c.nid << " len " << len;
            EXPECT_EQ(engineDigest(c.nid, msg, 7), expected) << "nid " << c.nid << " len " << len;
        }
    }
}

TEST(EngineDigests, NamesReachTheEngineDigests)
{
    zv_test::digestsEngine();
    for (const auto &c : kHashes) {
        const EVP_MD *byName = EVP_get_digestbyname(OBJ_nid2sn(c.nid));
        // Looking up the short name must yield the engine's own EVP_MD object.
        ASSERT_EQ(byName, zv_test::engineMd(c.nid)) << OBJ_nid2sn(c.nid);
        Bytes msg = zv_test::pattern(100);
        Bytes out(EVP_MD_get_size(byName));
        // Even with a null engine argument, EVP_Digest runs the engine digest that was found by
        // name.
        ASSERT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), nullptr, byName, nullptr), 1);
        EXPECT_EQ(out, nettleDigest(*c.peer, msg));
    }
}

TEST(EngineDigests, CopyInTheMiddleFinishesBothAlike)
{
    Bytes msg = zv_test::pattern(300);
    for (const auto &c : kHashes) {
        const EVP_MD *md = zv_test::engineMd(c.nid);
        auto a = newCtx();
        auto b = newCtx();
        ASSERT_EQ(EVP_DigestInit_ex(a.get(), md, zv_test::digestsEngine()), 1);
        ASSERT_EQ(EVP_DigestUpdate(a.get(), msg.data(), 150), 1);
        // The copy is taken after 150 bytes, and both contexts then receive the same last 150
        // bytes.
        ASSERT_EQ(EVP_MD_CTX_copy_ex(b.get(), a.get()), 1);
        Bytes outA(EVP_MD_get_size(md)), outB(outA.size());
        ASSERT_EQ(EVP_DigestUpdate(a.get(), msg.data() + 150, 150), 1);
        ASSERT_EQ(EVP_DigestFinal_ex(a.get(), outA.data(), nullptr), 1);
        // The source is finished and freed first: the copy must not share its state.
        a.reset();
        ASSERT_EQ(EVP_DigestUpdate(b.get(), msg.data() + 150, 150), 1);
        ASSERT_EQ(EVP_DigestFinal_ex(b.get(), outB.data(), nullptr), 1);
        EXPECT_EQ(outA, outB);
        EXPECT_EQ(outA, nettleDigest(*c.peer, msg));
    }
}

TEST(EngineDigests, ReinitStartsANewMessage)
{
    const EVP_MD *md = zv_test::engineMd(NID_id_GostR3411_2012_256);
    auto ctx = newCtx();
    Bytes junk = zv_test::pattern(70), msg = zv_test::pattern(10, 9);
    ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), md, zv_test::digestsEngine()), 1);
    ASSERT_EQ(EVP_DigestUpdate(ctx.get(), junk.data(), junk.size()), 1);
    // Re-initialising drops the 70 junk bytes, so the result is the digest of msg alone.
    ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), md, zv_test::digestsEngine()), 1);
    ASSERT_EQ(EVP_DigestUpdate(ctx.get(), msg.data(), msg.size()), 1);
    Bytes out(32);
    ASSERT_EQ(EVP_DigestFinal_ex(ctx.get(), out.data(), nullptr), 1);
    EXPECT_EQ(out, nettleDigest(nettle_streebog256, msg));
}

TEST(EngineDigests, MicalgNamesTheStreebogDigestsOnly)
{
    const struct {
        int nid;
        const char *name;
    } cases[] = {
        {NID_id_GostR3411_2012_256, "gostr3411-2012-256"},
        {NID_id_GostR3411_2012_512, "gostr3411-2012-512"},
        {NID_id_GostR3411_94, nullptr},
    };
    for (const auto &c : cases) {
        auto ctx = newCtx();
        ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), zv_test::engineMd(c.nid), zv_test::digestsEngine()), 1);
        char *name = nullptr;
        // For the Streebog digests, EVP_MD_CTRL_MICALG returns a newly allocated name that the
        // caller frees with OPENSSL_free.
        int rc = EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_MICALG, 0, &name);
        if (c.name == nullptr) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(name, nullptr);
            // Called only to drain the reason left by the refused control.
            zv_test::lastEngineReason();
            continue;
        }
        ASSERT_EQ(rc, 1);
        EXPECT_STREQ(name, c.name);
        OPENSSL_free(name);
        // The DIGALGID control is refused with ZV_ENG_R_UNSUPPORTED_CTRL_CMD.
        EXPECT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_DIGALGID, 0, nullptr), 0);
        EXPECT_EQ(zv_test::lastEngineReason(), ZV_ENG_R_UNSUPPORTED_CTRL_CMD);
    }
}
