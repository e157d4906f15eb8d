// GOST MAC keys through OpenSSL's MAC-key functions and EVP_DigestSign with
// the program's engine as the default; GnuTLS computes the expected MACs.
#include "integration_support.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <openssl/objects.h>

#include <string>

namespace {

using namespace zv_int;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Bytes pattern(std::size_t len, unsigned seed) {
    Bytes out(len);
    for (std::size_t i = 0; i < len; ++i) out[i] = static_cast<unsigned char>(seed * 31 + i * 7);
    return out;
}

const Bytes kKey = pattern(32, 5);

Bytes gnutlsMac(gnutls_mac_algorithm_t alg, const Bytes& msg) {
    gnutls_hmac_hd_t h = nullptr;
    EXPECT_EQ(gnutls_hmac_init(&h, alg, kKey.data(), kKey.size()), 0);
    if (h == nullptr) return {};
    EXPECT_EQ(gnutls_hmac(h, msg.data(), msg.size()), 0);
    Bytes out(gnutls_hmac_get_len(alg));
    gnutls_hmac_deinit(h, out.data());
    return out;
}

// The MAC of msg under key by EVP_DigestSign with the key's default digest;
// xofLength non-zero asks the digest for that many bytes first.
Bytes digestSign(EVP_PKEY* key, const Bytes& msg, int xofLength = 0) {
    MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) return {};
    if (xofLength != 0 && EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_XOF_LEN, xofLength, nullptr) != 1) return {};
    if (EVP_DigestSignUpdate(ctx.get(), msg.data(), msg.size()) != 1) return {};
    std::size_t len = 0;
    if (EVP_DigestSignFinal(ctx.get(), nullptr, &len) != 1) return {};
    Bytes out(len);
    if (EVP_DigestSignFinal(ctx.get(), out.data(), &len) != 1) return {};
    out.resize(len);
    return out;
}

// A MAC key by key generation, the key given as a control string.
PkeyPtr generated(int nid, const std::string& hexKey, const char* paramset = nullptr) {
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_id(nid, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 &&
        (paramset == nullptr || EVP_PKEY_CTX_ctrl_str(ctx.get(), "paramset", paramset) == 1) &&
        EVP_PKEY_CTX_ctrl_str(ctx.get(), "hexkey", hexKey.c_str()) == 1)
        EVP_PKEY_keygen(ctx.get(), &key);
    return PkeyPtr(key, EVP_PKEY_free);
}

struct MacCase {
    int nid;
    const char* pemName;
    gnutls_mac_algorithm_t peer;
    std::size_t size;
};

// GOST 28147-89 MAC with CryptoPro A S-boxes has no GnuTLS peer: gost-mac is
// checked below through its 2012 parameters.
const MacCase kMacs[] = {
    {NID_gost_mac_12, "gost-mac-12", GNUTLS_MAC_GOST28147_TC26Z_IMIT, 4},
    {NID_magma_mac, "magma-mac", GNUTLS_MAC_MAGMA_OMAC, 8},
    {NID_kuznyechik_mac, "kuznyechik-mac", GNUTLS_MAC_KUZNYECHIK_OMAC, 16},
};

// GnuTLS answers zeros for an empty IMIT message; lengths around the blocks
// and past the 1024-byte key meshing of GOST 28147-89.
const std::size_t kLengths[] = {1, 8, 16, 33, 1500};

TEST(IntegrationMacKeys, NewMacKeyAndGeneratedKeySignLikeGnutls) {
    for (const MacCase& c : kMacs) {
        SCOPED_TRACE(c.pemName);
        PkeyPtr macKey(EVP_PKEY_new_mac_key(c.nid, nullptr, kKey.data(), static_cast<int>(kKey.size())), EVP_PKEY_free);
        ASSERT_NE(macKey, nullptr) << testing::PrintToString(drainReasons());
        PkeyPtr genKey = generated(c.nid, toHex(kKey));
        ASSERT_NE(genKey, nullptr) << testing::PrintToString(drainReasons());
        EXPECT_EQ(EVP_PKEY_get_id(macKey.get()), c.nid);

        int mdNid = 0;
        EXPECT_EQ(EVP_PKEY_get_default_digest_nid(macKey.get(), &mdNid), 2);
        EXPECT_EQ(mdNid, c.nid);

        for (const std::size_t len : kLengths) {
            SCOPED_TRACE(len);
            const Bytes msg = pattern(len, 3);
            const Bytes expected = gnutlsMac(c.peer, msg);
            ASSERT_EQ(expected.size(), c.size);
            EXPECT_EQ(toHex(digestSign(macKey.get(), msg)), toHex(expected));
            EXPECT_EQ(toHex(digestSign(genKey.get(), msg)), toHex(expected));
        }
    }
}

TEST(IntegrationMacKeys, GostMacTakesTheParameterSetOfItsKey) {
    const Bytes msg = pattern(100, 9);
    const Bytes z = gnutlsMac(GNUTLS_MAC_GOST28147_TC26Z_IMIT, msg);
    PkeyPtr withZ = generated(NID_id_Gost28147_89_MAC, toHex(kKey), "gost-mac-12");
    ASSERT_NE(withZ, nullptr) << testing::PrintToString(drainReasons());
    EXPECT_EQ(toHex(digestSign(withZ.get(), msg)), toHex(z));

    // The default CryptoPro A S-boxes give another 4-byte MAC.
    PkeyPtr plain(EVP_PKEY_new_mac_key(NID_id_Gost28147_89_MAC, nullptr, kKey.data(), 32), EVP_PKEY_free);
    ASSERT_NE(plain, nullptr);
    const Bytes a = digestSign(plain.get(), msg);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_NE(a, z);
}

TEST(IntegrationMacKeys, OmacLengthCanBeShortened) {
    PkeyPtr key(EVP_PKEY_new_mac_key(NID_kuznyechik_mac, nullptr, kKey.data(), 32), EVP_PKEY_free);
    ASSERT_NE(key, nullptr);
    const Bytes msg = pattern(40, 1);
    const Bytes full = gnutlsMac(GNUTLS_MAC_KUZNYECHIK_OMAC, msg);
    EXPECT_EQ(toHex(digestSign(key.get(), msg, 8)), toHex(Bytes(full.begin(), full.begin() + 8)));
}

TEST(IntegrationMacKeys, KeysOfAnotherLengthAreRefused) {
    for (const MacCase& c : kMacs) {
        SCOPED_TRACE(c.pemName);
        const Bytes shortKey(16, 0x11);
        PkeyPtr key(EVP_PKEY_new_mac_key(c.nid, nullptr, shortKey.data(), 16), EVP_PKEY_free);
        EXPECT_EQ(key, nullptr);
        EXPECT_TRUE(hasReason(drainReasons(), gostReason(ZV_GOST_R_INVALID_MAC_KEY_LENGTH)));
        EXPECT_EQ(generated(c.nid, toHex(shortKey)), nullptr);
        EXPECT_TRUE(hasReason(drainReasons(), gostReason(ZV_GOST_R_INVALID_MAC_KEY_LENGTH)));
    }
}

}  // namespace
