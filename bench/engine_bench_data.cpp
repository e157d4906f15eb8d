// Hashes, HMAC, ciphers and MACs: ours through OpenSSL with the engine as
// the default (HMAC through the software library, which is where the engine
// computes it), the peers through nettle and GnuTLS.
#include "engine_bench_case.h"

#include "engine/crypt_holder.h"
#include "engine/gostlib/zv_crypt.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <nettle/gosthash94.h>
#include <nettle/hmac.h>
#include <nettle/streebog.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace engine_bench {
namespace {

// Long and short message sizes. Most 64-byte cases below have goal 1.0; 1 MiB cases have 1.2 or
// 3.0.
constexpr std::size_t kMiB = 1 << 20;
constexpr std::size_t kShort = 64;

const EVP_MD *md(const char *name)
{
    // Creates the engine before the lookup, so the name resolves with the engine in place. An
    // unknown name throws, which skips the case.
    ensureEngine();
    const EVP_MD *m = EVP_get_digestbyname(name);
    if (m == nullptr)
        throw std::runtime_error(std::string("digest not found: ") + name);
    return m;
}

Bytes evpDigest(const EVP_MD *m, const Bytes &data)
{
    // Sized for the largest digest, then cut to the length EVP_Digest reports. The null engine
    // argument means OpenSSL's default, which ensureEngine has set.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, m, nullptr) != 1)
        throw std::runtime_error("EVP_Digest failed");
    out.resize(length);
    return out;
}

// A nettle hash: init, update and digest on a context of type Ctx.
template <typename Ctx, void (*Init)(Ctx *), void (*Update)(Ctx *, size_t, const uint8_t *),
          void (*Digest)(Ctx *, size_t, uint8_t *), std::size_t Size>
Bytes nettleHash(const Bytes &data)
{
    // Each instantiation below becomes a plain function pointer that hashCase can take. Size is
    // the digest length asked of Digest.
    Ctx ctx;
    Init(&ctx);
    Update(&ctx, data.size(), data.data());
    Bytes out(Size);
    Digest(&ctx, out.size(), out.data());
    return out;
}

using NettleHash = Bytes (*)(const Bytes &);

Case hashCase(const char *name, const char *digest, std::size_t length, NettleHash peer)
{
    const EVP_MD *m = md(digest);
    // The message sits in a shared_ptr, so the three callables share one buffer instead of each
    // holding its own 1 MiB copy.
    auto data = std::make_shared<Bytes>(pattern(length, 1));
    Case c;
    c.name = name;
    c.peer = "nettle";
    c.bytes = length;
    // Short messages lower the goal from the default 1.2 to 1.0.
    if (length == kShort)
        c.goal = 1.0;
    c.ours = [m, data] { evpDigest(m, *data); };
    c.theirs = [peer, data] { peer(*data); };
    c.disagreement = [m, data, peer] { return compare("digest", evpDigest(m, *data), peer(*data)); };
    return c;
}

const NettleHash kStreebog256 = nettleHash<streebog256_ctx, streebog256_init, streebog256_update, streebog256_digest,
                                           STREEBOG256_DIGEST_SIZE>;
const NettleHash kStreebog512 = nettleHash<streebog512_ctx, streebog512_init, streebog512_update, streebog512_digest,
                                           STREEBOG512_DIGEST_SIZE>;
const NettleHash kGost94 = nettleHash<gosthash94cp_ctx, gosthash94cp_init, gosthash94cp_update, gosthash94cp_digest,
                                      GOSTHASH94CP_DIGEST_SIZE>;

// One reusable cipher context, keyed anew for every message as a caller with
// many messages does.
struct EvpCipher {
    const EVP_CIPHER *cipher;
    // Created once with the struct and freed with it. Every run re-initialises it with key and IV.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};

    Bytes run(const Bytes &key, const Bytes &iv, const Bytes &in)
    {
        // Only EncryptUpdate runs, with no final step, and the result is the input-sized buffer as
        // that call left it.
        Bytes out(in.size());
        int length = 0;
        if (EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data()) != 1 ||
            EVP_EncryptUpdate(ctx.get(), out.data(), &length, in.data(), static_cast<int>(in.size())) != 1)
            throw std::runtime_error("EVP encryption failed");
        return out;
    }
};

Bytes gnutlsEncrypt(gnutls_cipher_algorithm_t alg, const Bytes &key, const Bytes &iv, const Bytes &in)
{
    gnutls_datum_t k{const_cast<uint8_t *>(key.data()), static_cast<unsigned>(key.size())};
    gnutls_datum_t v{const_cast<uint8_t *>(iv.data()), static_cast<unsigned>(iv.size())};
    // A fresh handle per message, so GnuTLS also pays the key set each time.
    gnutls_cipher_hd_t h = nullptr;
    if (gnutls_cipher_init(&h, alg, &k, &v) != 0)
        throw std::runtime_error("gnutls_cipher_init failed");
    Bytes out(in.size());
    const int rc = gnutls_cipher_encrypt2(h, in.data(), in.size(), out.data(), out.size());
    // Freed before rc is checked, so a failed encryption still releases the handle.
    gnutls_cipher_deinit(h);
    if (rc != 0)
        throw std::runtime_error("gnutls_cipher_encrypt2 failed");
    return out;
}

// Keyed anew with its IV for every message on both sides, so a short message
// also times the key set.
Case cipherCase(const char *name, const char *cipherName, gnutls_cipher_algorithm_t peer, std::size_t length,
                double goal)
{
    ensureEngine();
    // The context is shared by ours and disagreement, so the check runs on the same context that
    // is then timed.
    auto evp = std::make_shared<EvpCipher>();
    evp->cipher = EVP_get_cipherbyname(cipherName);
    if (evp->cipher == nullptr)
        throw std::runtime_error(std::string("cipher not found: ") + cipherName);
    // The key is 32 bytes for every cipher. The IV takes the cipher's own length, and a cipher
    // without one gets an empty IV.
    const Bytes key = pattern(32, 2);
    const Bytes iv = pattern(static_cast<std::size_t>(EVP_CIPHER_get_iv_length(evp->cipher)), 3);
    auto data = std::make_shared<Bytes>(pattern(length, 4));
    Case c;
    c.name = name;
    c.peer = "GnuTLS";
    c.bytes = length;
    c.goal = goal;
    c.ours = [evp, key, iv, data] { evp->run(key, iv, *data); };
    c.theirs = [peer, key, iv, data] { gnutlsEncrypt(peer, key, iv, *data); };
    c.disagreement = [evp, key, iv, data, peer] {
        return compare("ciphertext", evp->run(key, iv, *data), gnutlsEncrypt(peer, key, iv, *data));
    };
    return c;
}

// A MAC digest context reused for every message and keyed through its control.
struct EvpMac {
    const EVP_MD *mac;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};

    Bytes run(const Bytes &key, const Bytes &msg)
    {
        Bytes out(EVP_MAX_MD_SIZE);
        unsigned int length = 0;
        // Every message re-runs init, then hands over the key through the algorithm control before
        // any data. The output is trimmed to the length the final step reports.
        if (EVP_DigestInit_ex(ctx.get(), mac, nullptr) != 1 ||
            EVP_MD_CTX_ctrl(ctx.get(), EVP_MD_CTRL_ALG_CTRL, static_cast<int>(key.size()),
                            const_cast<uint8_t *>(key.data())) != 1 ||
            EVP_DigestUpdate(ctx.get(), msg.data(), msg.size()) != 1 ||
            EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1)
            throw std::runtime_error("EVP MAC failed");
        out.resize(length);
        return out;
    }
};

Bytes gnutlsMac(gnutls_mac_algorithm_t alg, const Bytes &key, const Bytes &msg)
{
    gnutls_hmac_hd_t h = nullptr;
    if (gnutls_hmac_init(&h, alg, key.data(), key.size()) != 0)
        throw std::runtime_error("gnutls_hmac_init failed");
    // The output length comes from the algorithm. Deinit both writes the result into out and frees
    // the handle, which is why it runs before the error check.
    Bytes out(gnutls_hmac_get_len(alg));
    const int rc = gnutls_hmac(h, msg.data(), msg.size());
    gnutls_hmac_deinit(h, out.data());
    if (rc != 0)
        throw std::runtime_error("gnutls_hmac failed");
    return out;
}

Case macCase(const char *name, const char *digest, gnutls_mac_algorithm_t peer, std::size_t length, double goal)
{
    auto evp = std::make_shared<EvpMac>();
    evp->mac = md(digest);
    // Key seed 5 and message seed 6 match maskDrawAgainstImit_64B, so the bound is timed against
    // the same IMIT input.
    const Bytes key = pattern(32, 5);
    auto data = std::make_shared<Bytes>(pattern(length, 6));
    Case c;
    c.name = name;
    c.peer = "GnuTLS";
    c.bytes = length;
    c.goal = goal;
    c.ours = [evp, key, data] { evp->run(key, *data); };
    c.theirs = [peer, key, data] { gnutlsMac(peer, key, *data); };
    c.disagreement = [evp, key, data, peer] {
        return compare("MAC", evp->run(key, *data), gnutlsMac(peer, key, *data));
    };
    return c;
}

// HMAC of the software library, the one the engine's key derivation uses.
struct LibraryHmac {
    zv_crypt_hmac *h = nullptr;
    LibraryHmac()
    {
        ensureEngine();
        if (zv_crypt_hmac_new(zv_eng_get0_crypt(), ZV_CRYPT_HASH_STREEBOG256, &h) != ZV_CRYPT_OK)
            throw std::runtime_error("HMAC object not made");
    }
    ~LibraryHmac() { zv_crypt_hmac_free(h); }
    // Copying is deleted because the destructor frees h, and two copies would free one object
    // twice.
    LibraryHmac(const LibraryHmac &) = delete;
    LibraryHmac &operator=(const LibraryHmac &) = delete;

    Bytes run(const Bytes &key, const Bytes &msg)
    {
        Bytes out(32);
        size_t length = out.size();
        // Keyed anew on each call, so every message also times the key set. length goes in as the
        // 32-byte buffer size and comes back as what final wrote.
        if (zv_crypt_hmac_init(h, key.data(), key.size()) != ZV_CRYPT_OK)
            throw std::runtime_error("HMAC init failed");
        zv_crypt_hmac_update(h, msg.data(), msg.size());
        if (zv_crypt_hmac_final(h, out.data(), &length) != ZV_CRYPT_OK)
            throw std::runtime_error("HMAC final failed");
        return out;
    }
};

Bytes nettleHmac(const Bytes &key, const Bytes &msg)
{
    // A stack context per call, keyed anew on each message like ours.
    hmac_streebog256_ctx ctx;
    hmac_streebog256_set_key(&ctx, key.size(), key.data());
    hmac_streebog256_update(&ctx, msg.size(), msg.data());
    Bytes out(STREEBOG256_DIGEST_SIZE);
    hmac_streebog256_digest(&ctx, out.size(), out.data());
    return out;
}

} // namespace

Case streebog256_1MiB() { return hashCase("Streebog-256 1 MiB", "md_gost12_256", kMiB, kStreebog256); }
Case streebog256_64B() { return hashCase("Streebog-256 64 B", "md_gost12_256", kShort, kStreebog256); }
Case streebog512_1MiB() { return hashCase("Streebog-512 1 MiB", "md_gost12_512", kMiB, kStreebog512); }
Case streebog512_64B() { return hashCase("Streebog-512 64 B", "md_gost12_512", kShort, kStreebog512); }
Case gost94_1MiB() { return hashCase("GOST R 34.11-94 1 MiB", "md_gost94", kMiB, kGost94); }
Case gost94_64B() { return hashCase("GOST R 34.11-94 64 B", "md_gost94", kShort, kGost94); }

// The goal stays at the default 1.2. Key seed 7 and message seed 8 are used by no other case in
// this file.
Case hmacStreebog256_1MiB()
{
    auto hmac = std::make_shared<LibraryHmac>();
    const Bytes key = pattern(32, 7);
    auto data = std::make_shared<Bytes>(pattern(kMiB, 8));
    Case c;
    c.name = "HMAC-Streebog-256 1 MiB";
    c.peer = "nettle";
    c.bytes = kMiB;
    c.ours = [hmac, key, data] { hmac->run(key, *data); };
    c.theirs = [key, data] { nettleHmac(key, *data); };
    c.disagreement = [hmac, key, data] { return compare("HMAC", hmac->run(key, *data), nettleHmac(key, *data)); };
    return c;
}

// At 1 MiB the GOST 28147-89 and Magma ciphers aim for 1.2 and Kuznyechik for 3.0. Each 64-byte
// cipher case aims for 1.0, since every message there also pays a key set.
Case gost89Cnt_1MiB()
{
    return cipherCase("GOST 28147-89 CNT 1 MiB", "gost89-cnt-12", GNUTLS_CIPHER_GOST28147_TC26Z_CNT, kMiB, 1.2);
}

Case gost89Cfb_1MiB()
{
    return cipherCase("GOST 28147-89 CFB 1 MiB", "gost89", GNUTLS_CIPHER_GOST28147_TC26Z_CFB, kMiB, 1.2);
}

Case magmaCtrAcpkm_1MiB()
{
    return cipherCase("Magma CTR-ACPKM 1 MiB", "magma-ctr-acpkm", GNUTLS_CIPHER_MAGMA_CTR_ACPKM, kMiB, 1.2);
}

Case kuznyechikCtrAcpkm_1MiB()
{
    return cipherCase("Kuznyechik CTR-ACPKM 1 MiB", "kuznyechik-ctr-acpkm", GNUTLS_CIPHER_KUZNYECHIK_CTR_ACPKM, kMiB,
                      3.0);
}

Case gost89Cnt_64B()
{
    return cipherCase("GOST 28147-89 CNT 64 B, new key", "gost89-cnt-12", GNUTLS_CIPHER_GOST28147_TC26Z_CNT, kShort,
                      1.0);
}

Case gost89Cfb_64B()
{
    return cipherCase("GOST 28147-89 CFB 64 B, new key", "gost89", GNUTLS_CIPHER_GOST28147_TC26Z_CFB, kShort, 1.0);
}

Case magmaCtrAcpkm_64B()
{
    return cipherCase("Magma CTR-ACPKM 64 B, new key", "magma-ctr-acpkm", GNUTLS_CIPHER_MAGMA_CTR_ACPKM, kShort, 1.0);
}

// Kuznyechik's MAC carries the same 3.0 goal as its cipher. The IMIT and Magma MACs carry 1.2 at 1
// MiB and 1.0 at 64 bytes.
Case kuznyechikOmac_1MiB()
{
    return macCase("Kuznyechik OMAC 1 MiB", "kuznyechik-mac", GNUTLS_MAC_KUZNYECHIK_OMAC, kMiB, 3.0);
}

Case gost89Imit_1MiB()
{
    return macCase("GOST 28147-89 IMIT 1 MiB", "gost-mac-12", GNUTLS_MAC_GOST28147_TC26Z_IMIT, kMiB, 1.2);
}

Case magmaOmac_1MiB()
{
    return macCase("Magma OMAC 1 MiB", "magma-mac", GNUTLS_MAC_MAGMA_OMAC, kMiB, 1.2);
}

Case gost89Imit_64B()
{
    return macCase("GOST 28147-89 IMIT 64 B, new key", "gost-mac-12", GNUTLS_MAC_GOST28147_TC26Z_IMIT, kShort, 1.0);
}

Case magmaOmac_64B()
{
    return macCase("Magma OMAC 64 B, new key", "magma-mac", GNUTLS_MAC_MAGMA_OMAC, kShort, 1.0);
}

// Not a comparison but a bound: the fresh masks a 64-bit key set must draw
// from the generator (4 + 64 bytes), timed alone against the peer's whole
// 64-byte IMIT with its key set. Below 1.0, no speed-up of the MAC itself can
// bring the two rows above to the peer's speed.
Case maskDrawAgainstImit_64B()
{
    ensureEngine();
    const Bytes key = pattern(32, 5);
    auto data = std::make_shared<Bytes>(pattern(kShort, 6));
    Case c;
    c.name = "mask draw alone, 68 B (bound)";
    c.peer = "GnuTLS";
    // bytes stays 0, so the table shows microseconds. Goal 0 prints a dash with no below mark.
    // With no disagreement set, Compare goes straight to timing.
    c.goal = 0;
    c.ours = [] {
        // 68 bytes are drawn per call; a failed draw throws.
        uint8_t masks[4 + 64];
        if (zv_crypt_random(zv_eng_get0_crypt(), masks, sizeof masks) != ZV_CRYPT_OK)
            throw std::runtime_error("no masks drawn");
    };
    // The full 64-byte IMIT with its key set, the same call and inputs as the peer side of
    // gost89Imit_64B.
    c.theirs = [key, data] { gnutlsMac(GNUTLS_MAC_GOST28147_TC26Z_IMIT, key, *data); };
    return c;
}

} // namespace engine_bench
