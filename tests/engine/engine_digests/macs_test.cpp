// GOST MAC digests keyed through their control, checked against GnuTLS's
// GOST 28147-89 IMIT (Z S-boxes) and Magma / Kuznyechik OMAC.
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <memory>

#include "engine/engine_errors.h"
#include "engine/gostlib/zv_crypt.h"
#include "engine/orig/gost_pmeth.h"
#include "engine/util/lookups.h"
#include "test_engine.h"

using zv_test::Bytes;

namespace {

using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// One 32-byte key serves every MAC here; a 16-byte key is refused further down, so the length
// matters. Seed 77 keeps it apart from otherKey, which uses seed 91.
const Bytes kKey = zv_test::pattern(32, 77);

// Reference MAC from GnuTLS's keyed-hash API, which also carries the GOST IMIT and OMAC
// algorithms. The handle starts null, so a failed init returns an empty vector. That empty vector
// then fails the caller's comparison instead of touching a null handle.
Bytes gnutlsMac(gnutls_mac_algorithm_t alg, const Bytes &key, const Bytes &msg)
{
    gnutls_hmac_hd_t h = nullptr;
    EXPECT_EQ(gnutls_hmac_init(&h, alg, key.data(), key.size()), 0);
    if (h == nullptr)
        return {};
    EXPECT_EQ(gnutls_hmac(h, msg.data(), msg.size()), 0);
    Bytes out(gnutls_hmac_get_len(alg));
    // Deinit writes the final tag into out, sized from the algorithm's own tag length, before
    // freeing the handle.
    gnutls_hmac_deinit(h, out.data());
    return out;
}

// A MAC context of nid, initialised; the key is set separately.
MdCtx macCtx(int nid)
{
    MdCtx ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest comes from the test engine and no key is set yet; data fed at this point is
    // refused with MAC_KEY_NOT_SET.
    EXPECT_EQ(EVP_DigestInit_ex(ctx.get(), zv_test::engineMd(nid), zv_test::digestsEngine()), 1);
    return ctx;
}

// A raw key goes through the algorithm control with its length in p1. The const_cast is needed
// only because the control takes a non-const void pointer. The same control with p1 of 0 takes a
// gost_mac_key_value instead.
int setRawKey(EVP_MD_CTX *ctx, const Bytes &key)
{
    return EVP_MD_CTX_ctrl(ctx, EVP_MD_CTRL_ALG_CTRL, static_cast<int>(key.size()),
                           const_cast<uint8_t *>(key.data()));
}

Bytes finish(EVP_MD_CTX *ctx, const Bytes &msg)
{
    EXPECT_EQ(EVP_DigestUpdate(ctx, msg.data(), msg.size()), 1);
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    EXPECT_EQ(EVP_DigestFinal_ex(ctx, out.data(), &len), 1);
    // The EVP_MAX_MD_SIZE buffer is cut to the length Final reports, e.g. 4 bytes for gost-mac.
    out.resize(len);
    return out;
}

Bytes engineMac(int nid, const Bytes &key, const Bytes &msg)
{
    auto ctx = macCtx(nid);
    EXPECT_EQ(setRawKey(ctx.get(), key), 1);
    return finish(ctx.get(), msg);
}

// Pairs an engine MAC with the GnuTLS algorithm that must give the same tag for the same key and
// data.
struct MacCase {
    int nid;
    gnutls_mac_algorithm_t peer;
};

const MacCase kMacs[] = {
    {NID_gost_mac_12, GNUTLS_MAC_GOST28147_TC26Z_IMIT},
    {NID_magma_mac, GNUTLS_MAC_MAGMA_OMAC},
    {NID_kuznyechik_mac, GNUTLS_MAC_KUZNYECHIK_OMAC},
};

}  // namespace

TEST(EngineMacs, MatchGnutls)
{
    // 1100 bytes cross the 1024-byte key meshing section of GOST 28147-89.
    const size_t lengths[] = {1, 8, 9, 16, 17, 100, 1100};
    for (const auto &c : kMacs) {
        for (size_t len : lengths) {
            // Seeding with the length gives each length different content. 8/9 and 16/17 sit at
            // and one byte past the 8-byte GOST 28147-89/Magma and 16-byte Kuznyechik block
            // boundaries.
            Bytes msg = zv_test::pattern(len, static_cast<uint8_t>(len));
            EXPECT_EQ(engineMac(c.nid, kKey, msg), gnutlsMac(c.peer, kKey, msg))
                << OBJ_nid2sn(c.nid) << " len " << len;
        }
    }
}

TEST(EngineMacs, KeyValueParameterSetChoosesTheMac)
{
    Bytes msg = zv_test::pattern(50);
    gost_mac_key_value value{};
    std::copy(kKey.begin(), kKey.end(), value.key);

    // gost-mac with the 2012 parameters computes the Z S-box MAC.
    value.mac_paramset_nid = NID_gost_mac_12;
    // The context is plain gost-mac; only mac_paramset_nid in the key value, passed with p1 of 0,
    // switches it to the Z S-boxes.
    auto ctx = macCtx(NID_id_Gost28147_89_MAC);
    ASSERT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_ALG_CTRL, 0, &value), 1);
    Bytes z = finish(ctx.get(), msg);
    EXPECT_EQ(z, gnutlsMac(GNUTLS_MAC_GOST28147_TC26Z_IMIT, kKey, msg));

    // Parameter set 0 keeps the context's own MAC: CryptoPro A S-boxes.
    value.mac_paramset_nid = 0;
    ctx = macCtx(NID_id_Gost28147_89_MAC);
    ASSERT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_ALG_CTRL, 0, &value), 1);
    Bytes a = finish(ctx.get(), msg);
    EXPECT_EQ(a, engineMac(NID_id_Gost28147_89_MAC, kKey, msg));
    EXPECT_EQ(a.size(), 4u);
    // Different tags under the same key and data show that the parameter set really chose other
    // S-boxes.
    EXPECT_NE(a, z);

    // A parameter set outside the MAC table is refused.
    value.mac_paramset_nid = NID_sha256;
    ctx = macCtx(NID_id_Gost28147_89_MAC);
    EXPECT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_ALG_CTRL, 0, &value), 0);
    EXPECT_EQ(zv_test::lastEngineReason(), ZV_ENG_R_WRONG_CONTEXT);
}

TEST(EngineMacs, OneContextKeyedAgainMacsWithEachNewKey)
{
    // One context keyed again and again: each key, set anew or over a
    // half-done message, gives exactly the peer's MAC under it.
    const Bytes otherKey = zv_test::pattern(32, 91);
    const Bytes msg = zv_test::pattern(70, 5);
    for (const auto &c : kMacs) {
        auto ctx = macCtx(c.nid);
        // kKey comes again last, so the run checks that nothing from otherKey lingers.
        for (const Bytes *key : {&kKey, &otherKey, &kKey}) {
            // Re-initialising each round starts from a clean context, since the previous Final
            // cleaned it.
            ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), zv_test::engineMd(c.nid), zv_test::digestsEngine()), 1);
            ASSERT_EQ(setRawKey(ctx.get(), *key), 1);
            ASSERT_EQ(EVP_DigestUpdate(ctx.get(), msg.data(), 11), 1);
            ASSERT_EQ(setRawKey(ctx.get(), *key == kKey ? otherKey : kKey), 1);
            ASSERT_EQ(setRawKey(ctx.get(), *key), 1);
            // finish feeds all 70 bytes, and the expected tag covers those alone. So setting a key
            // must drop the 11 bytes fed before; keeping them would MAC 81 bytes and differ.
            EXPECT_EQ(finish(ctx.get(), msg), gnutlsMac(c.peer, *key, msg)) << OBJ_nid2sn(c.nid);
        }
    }

    // After a key value that chose the Z S-boxes, a raw key on the same
    // gost-mac context MACs with the context's own CryptoPro A S-boxes again.
    gost_mac_key_value value{};
    std::copy(kKey.begin(), kKey.end(), value.key);
    value.mac_paramset_nid = NID_gost_mac_12;
    auto ctx = macCtx(NID_id_Gost28147_89_MAC);
    ASSERT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_ALG_CTRL, 0, &value), 1);
    ASSERT_EQ(setRawKey(ctx.get(), kKey), 1);
    // The reference is a new gost-mac context keyed only with the raw key.
    EXPECT_EQ(finish(ctx.get(), msg), engineMac(NID_id_Gost28147_89_MAC, kKey, msg));
}

TEST(EngineMacs, RefusedUsesRaiseTheirReasons)
{
    Bytes msg = zv_test::pattern(8);
    Bytes shortKey(16, 1);
    uint64_t seq = 0;
    int len = 0;
    // Each case is one control call that must return 0 and leave its reason as the engine's newest
    // error. Masking with ERR_REASON_MASK mirrors ERR_GET_REASON, so the invalid-argument reason
    // compares equal. XOF length with both p1 and p2 is refused, while p1 of 0 with a pointer
    // reads the length.
    const struct {
        const char *what;
        int nid;
        int ctrl;
        int p1;
        void *p2;
        int reason;
    } cases[] = {
        {"key of 16 bytes", NID_kuznyechik_mac, EVP_MD_CTRL_ALG_CTRL, 16, shortKey.data(), ZV_ENG_R_INVALID_MAC_KEY_SIZE},
        {"xof length of gost-mac", NID_id_Gost28147_89_MAC, EVP_MD_CTRL_XOF_LEN, 8, nullptr, ZV_ENG_R_FUNCTION_NOT_PERMITTED},
        {"tlstree of gost-mac-12", NID_gost_mac_12, EVP_MD_CTRL_TLSTREE, 0, &seq, ZV_ENG_R_FUNCTION_NOT_PERMITTED},
        {"xof length with both arguments", NID_magma_mac, EVP_MD_CTRL_XOF_LEN, 8, &len,
         ERR_R_PASSED_INVALID_ARGUMENT & ERR_REASON_MASK},
        {"unknown control", NID_magma_mac, EVP_MD_CTRL_MICALG, 0, nullptr, ZV_ENG_R_UNSUPPORTED_CTRL_CMD},
    };
    for (const auto &c : cases) {
        auto ctx = macCtx(c.nid);
        EXPECT_EQ(EVP_MD_CTX_ctrl(ctx.get(), c.ctrl, c.p1, c.p2), 0) << c.what;
        EXPECT_EQ(zv_test::lastEngineReason(), c.reason) << c.what;
    }

    // Data before any key.
    for (const auto &c : kMacs) {
        auto ctx = macCtx(c.nid);
        EXPECT_EQ(EVP_DigestUpdate(ctx.get(), msg.data(), msg.size()), 0);
        EXPECT_EQ(zv_test::lastEngineReason(), ZV_ENG_R_MAC_KEY_NOT_SET) << OBJ_nid2sn(c.nid);
    }
}

TEST(EngineMacs, XofLengthCutsTheOmac)
{
    Bytes msg = zv_test::pattern(40);
    // GnuTLS's full 16-byte Kuznyechik OMAC; its first 8 bytes are what the cut output must match.
    Bytes full = gnutlsMac(GNUTLS_MAC_KUZNYECHIK_OMAC, kKey, msg);
    auto ctx = macCtx(NID_kuznyechik_mac);
    ASSERT_EQ(setRawKey(ctx.get(), kKey), 1);
    int len = 0;
    // p1 of 0 with a pointer in p2 reads the current output length rather than setting it.
    ASSERT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_XOF_LEN, 0, &len), 1);
    EXPECT_EQ(len, 16);
    ASSERT_EQ(EVP_DigestUpdate(ctx.get(), msg.data(), msg.size()), 1);
    // Filled with 0xEE so any byte past the 8 asked for shows whether Final wrote beyond the
    // length.
    Bytes out(16, 0xEE);
    ASSERT_EQ(EVP_DigestFinalXOF(ctx.get(), out.data(), 8), 1);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), Bytes(full.begin(), full.begin() + 8));
    EXPECT_EQ(Bytes(out.begin() + 8, out.end()), Bytes(8, 0xEE)) << "only 8 bytes written";
}

TEST(EngineMacs, CopyInTheMiddleFinishesBothAlike)
{
    Bytes msg = zv_test::pattern(90);
    for (const auto &c : kMacs) {
        auto a = macCtx(c.nid);
        ASSERT_EQ(setRawKey(a.get(), kKey), 1);
        // Copied after 45 of the 90 bytes, so both contexts carry the key and a half-absorbed
        // message.
        ASSERT_EQ(EVP_DigestUpdate(a.get(), msg.data(), 45), 1);
        MdCtx b(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        ASSERT_EQ(EVP_MD_CTX_copy_ex(b.get(), a.get()), 1);
        Bytes tail(msg.begin() + 45, msg.end());
        Bytes outA = finish(a.get(), tail);
        // a is freed before b finishes, so the check requires b's state to stand apart from a's.
        a.reset();
        EXPECT_EQ(finish(b.get(), tail), outA) << OBJ_nid2sn(c.nid);
        EXPECT_EQ(outA, gnutlsMac(c.peer, kKey, msg)) << OBJ_nid2sn(c.nid);
    }
}

TEST(EngineMacs, TlstreeRekeysFromTheRootKey)
{
    // The record key of a sequence number comes from the library's TLSTREE
    // over the root key; the MAC under it must equal GnuTLS's OMAC.
    const struct {
        int nid;
        uint32_t alg;
        gnutls_mac_algorithm_t peer;
    } cases[] = {
        {NID_magma_mac, ZV_CRYPT_ALG_MAGMA, GNUTLS_MAC_MAGMA_OMAC},
        {NID_kuznyechik_mac, ZV_CRYPT_ALG_KUZNYECHIK, GNUTLS_MAC_KUZNYECHIK_OMAC},
    };
    Bytes msg = zv_test::pattern(33);
    for (const auto &c : cases) {
        zv_crypt_ops ops{};
        zv_crypt_ctx *lib = nullptr;
        // A library context with zero-initialised ops; the tree is made from it and released
        // before it.
        ASSERT_EQ(zv_crypt_new(&ops, &lib), ZV_CRYPT_OK);
        zv_crypt_tlstree *tree = nullptr;
        ASSERT_EQ(zv_crypt_tlstree_new(lib, &tree), ZV_CRYPT_OK);
        // The tree gets the same 32-byte root key as the engine context, with the masks
        // zv_eng_tlstree_masks gives for this cipher.
        ASSERT_EQ(zv_crypt_tlstree_set_key(tree, kKey.data(), 32, zv_eng_tlstree_masks(static_cast<int>(c.alg))), ZV_CRYPT_OK);

        auto ctx = macCtx(c.nid);
        ASSERT_EQ(setRawKey(ctx.get(), kKey), 1);
        for (uint64_t seq : {uint64_t{0}, uint64_t{1}, uint64_t{0x12345678}}) {
            Bytes recordKey(32);
            ASSERT_EQ(zv_crypt_tlstree_derive(tree, seq, recordKey.data(), 32), ZV_CRYPT_OK);
            unsigned char be[8];
            for (int i = 0; i < 8; ++i)
                be[i] = static_cast<unsigned char>(seq >> (56 - 8 * i));
            // The control takes the 8-byte sequence number as p2 and rekeys the context from its
            // root key. Final asks for exactly the peer's tag length.
            ASSERT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_TLSTREE, 0, be), 1);
            ASSERT_EQ(EVP_DigestUpdate(ctx.get(), msg.data(), msg.size()), 1);
            Bytes out(EVP_MAX_MD_SIZE);
            ASSERT_EQ(EVP_DigestFinalXOF(ctx.get(), out.data(), gnutls_hmac_get_len(c.peer)), 1);
            out.resize(gnutls_hmac_get_len(c.peer));
            EXPECT_EQ(out, gnutlsMac(c.peer, recordKey, msg)) << OBJ_nid2sn(c.nid) << " seq " << seq;
            // Final cleaned the context: key it again for the next record.
            ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), zv_test::engineMd(c.nid), zv_test::digestsEngine()), 1);
            // The root key is set again, not the record key, so each sequence number derives from
            // the root.
            ASSERT_EQ(setRawKey(ctx.get(), kKey), 1);
        }
        zv_crypt_tlstree_clear(tree);
        zv_crypt_tlstree_free(tree);
        zv_crypt_free(lib);
    }
}
