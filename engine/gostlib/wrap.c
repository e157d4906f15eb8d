/* Key wraps of GOST 28147-89 (RFC 4357): the plain wrap (ECB of the content
 * key plus its IMIT) and the CryptoPro wrap, which first diversifies the KEK
 * with the UKM. */
#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/kdf_internal.h"

#include <string.h>

/* WRAP_KEY is the length of both the KEK and the content key, IMIT_LEN the length of the stored
   IMIT, CRYPTOPRO_UKM the UKM length the CryptoPro wrap requires. */
enum { WRAP_KEY = 32, IMIT_LEN = 4, CRYPTOPRO_UKM = 8 };

static int is_gost89(uint32_t alg)
{
    /* Accepts ids 16 to 20, the five GOST 28147-89 parameter sets; Magma and Kuznyechik are
       refused. */
    return alg >= ZV_CRYPT_ALG_GOST89_Z && alg <= ZV_CRYPT_ALG_GOST89_D;
}

/* ECB of 32 bytes under kek, without rekeying; the schedule is wiped after. */
static zv_crypt_status ecb(zv_crypt_cipher *c, int encrypt, const uint8_t *kek,
                           const uint8_t *in, uint8_t *out)
{
    zv_crypt_cipher_params p;
    memset(&p, 0, sizeof p);
    p.mode = ZV_CRYPT_MODE_ECB;
    /* Rekeying is turned off because the default rule for GOST 28147-89 is CryptoPro key meshing. */
    p.rekey = ZV_CRYPT_REKEY_NONE;
    return zv_crypt_cipher_run_once(c, encrypt, kek, WRAP_KEY, &p, in, out, WRAP_KEY);
}

/* IMIT of the 32-byte key under kek, IV = the first 8 UKM bytes, no meshing. */
static zv_crypt_status imit(zv_crypt_cipher *c, const uint8_t *kek, const uint8_t *ukm,
                            const uint8_t *key, uint8_t *out)
{
    zv_crypt_mac_params p;
    memset(&p, 0, sizeof p);
    p.mode = 1;
    p.iv = ukm;
    p.iv_len = 8;
    /* Only the first 8 UKM bytes feed the IV, so two UKMs sharing those 8 bytes give the same
       IMIT. */
    zv_crypt_status st = zv_crypt_mac_init(c, kek, WRAP_KEY, &p);
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_mac_update(c, key, WRAP_KEY);
    /* len carries the 4-byte IMIT size into mac_final. */
    size_t len = IMIT_LEN;
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_mac_final(c, out, &len);
    /* Finalized whatever happened above, so the KEK schedule is wiped on every path. */
    zv_crypt_cipher_encrypt_final(c);
    return st;
}

zv_crypt_status zv_crypt_gost89_wrap(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *kek,
                                     size_t kek_len, const uint8_t *cek, size_t cek_len,
                                     const uint8_t *ukm, size_t ukm_len,
                                     zv_crypt_wrapped_key *out)
{
    if (ctx == NULL || kek == NULL || cek == NULL || ukm == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (!is_gost89(alg))
        return ZV_CRYPT_E_BAD_ALG;
    /* The UKM is 8 to 16 bytes; the first 8 are the IMIT's IV and all of it is stored in out. */
    if (kek_len != WRAP_KEY || cek_len != WRAP_KEY || ukm_len < 8 || ukm_len > 16)
        return ZV_CRYPT_E_INVALID_LENGTH;

    zv_crypt_cipher *c = NULL;
    zv_crypt_status st = zv_crypt_cipher_new(ctx, alg, &c);
    if (st != ZV_CRYPT_OK)
        return st;
    st = ecb(c, 1, kek, cek, out->key);
    if (st == ZV_CRYPT_OK)
        st = imit(c, kek, ukm, cek, out->imit);
    if (st == ZV_CRYPT_OK) {
        /* Zero-filling first leaves the bytes past ukm_len at zero in the stored record. */
        memset(out->ukm, 0, sizeof out->ukm);
        memcpy(out->ukm, ukm, ukm_len);
        out->ukm_len = ukm_len;
    }
    zv_crypt_cipher_free(c);
    return st;
}

zv_crypt_status zv_crypt_gost89_unwrap(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *kek,
                                       size_t kek_len, const zv_crypt_wrapped_key *in,
                                       uint8_t *cek_out, size_t cek_out_len)
{
    if (ctx == NULL || kek == NULL || in == NULL || cek_out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (!is_gost89(alg))
        return ZV_CRYPT_E_BAD_ALG;
    if (kek_len != WRAP_KEY || in->ukm_len < 8 || in->ukm_len > 16 || cek_out_len < WRAP_KEY)
        return ZV_CRYPT_E_INVALID_LENGTH;

    zv_crypt_cipher *c = NULL;
    zv_crypt_status st = zv_crypt_cipher_new(ctx, alg, &c);
    if (st != ZV_CRYPT_OK)
        return st;
    /* Decrypts straight into the caller's buffer; the IMIT check below decides whether it is kept. */
    st = ecb(c, 0, kek, in->key, cek_out);
    uint8_t mac[IMIT_LEN];
    if (st == ZV_CRYPT_OK)
        st = imit(c, kek, in->ukm, cek_out, mac);
    /* The IMIT is recomputed over the decrypted key with the stored UKM and compared with the
       stored one through zv_crypt_kdf_memdiff, where nonzero means they differ. */
    if (st == ZV_CRYPT_OK && zv_crypt_kdf_memdiff(mac, in->imit, IMIT_LEN) != 0)
        st = ZV_CRYPT_E_INVALID_KEY;
    /* On any failure, a mismatch included, the 32 bytes written to cek_out are zeroed so no
       unchecked key leaves here. */
    if (st != ZV_CRYPT_OK)
        zv_crypt_wipe(cek_out, WRAP_KEY);
    zv_crypt_wipe(mac, sizeof mac);
    zv_crypt_cipher_free(c);
    return st;
}

zv_crypt_status zv_crypt_cryptopro_diversify(zv_crypt_ctx *ctx, uint32_t alg, uint8_t *kek,
                                             size_t kek_len, const uint8_t *ukm,
                                             size_t ukm_len)
{
    if (ctx == NULL || kek == NULL || ukm == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (!is_gost89(alg))
        return ZV_CRYPT_E_BAD_ALG;
    if (kek_len != WRAP_KEY || ukm_len != CRYPTOPRO_UKM)
        return ZV_CRYPT_E_INVALID_LENGTH;

    zv_crypt_cipher *c = NULL;
    zv_crypt_status st = zv_crypt_cipher_new(ctx, alg, &c);
    if (st != ZV_CRYPT_OK)
        return st;
    uint8_t iv[8];
    zv_crypt_cipher_params p;
    memset(&p, 0, sizeof p);
    p.mode = ZV_CRYPT_MODE_CFB;
    p.rekey = ZV_CRYPT_REKEY_NONE;
    p.iv = iv;
    p.iv_len = sizeof iv;
    /* The KEK is transformed in eight rounds, one per UKM byte; each round encrypts the result of
       the round before, and the loop stops at the first failure, leaving kek in an intermediate
       state. */
    for (int i = 0; i < CRYPTOPRO_UKM && st == ZV_CRYPT_OK; i++) {
        /* KEK words k_j (little-endian) summed by bit j of UKM byte i. */
        uint32_t s1 = 0, s2 = 0;
        for (int j = 0; j < 8; j++) {
            const uint32_t k = (uint32_t)kek[4 * j] | (uint32_t)kek[4 * j + 1] << 8 |
                               (uint32_t)kek[4 * j + 2] << 16 | (uint32_t)kek[4 * j + 3] << 24;
            /* Example: ukm[i] = 0x01 puts only k_0 in s1 and k_1 + ... + k_7 in s2; the sums wrap
               modulo 2^32. */
            if ((ukm[i] >> j) & 1)
                s1 += k;
            else
                s2 += k;
        }
        /* The IV is s1 followed by s2, each little-endian. */
        for (int b = 0; b < 4; b++) {
            iv[b] = (uint8_t)(s1 >> (8 * b));
            iv[4 + b] = (uint8_t)(s2 >> (8 * b));
        }
        st = zv_crypt_cipher_encrypt_init(c, kek, WRAP_KEY, &p);
        /* The KEK is CFB-encrypted in place under itself with this round's IV. */
        if (st == ZV_CRYPT_OK)
            st = zv_crypt_cipher_encrypt_inplace(c, kek, WRAP_KEY);
        zv_crypt_cipher_encrypt_final(c);
    }
    zv_crypt_wipe(iv, sizeof iv);
    zv_crypt_cipher_free(c);
    return st;
}

zv_crypt_status zv_crypt_cryptopro_wrap(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *kek,
                                        size_t kek_len, const uint8_t *cek, size_t cek_len,
                                        const uint8_t *ukm, size_t ukm_len,
                                        zv_crypt_wrapped_key *out)
{
    if (ctx == NULL || kek == NULL || cek == NULL || ukm == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* alg is checked by diversify, which returns ZV_CRYPT_E_BAD_ALG for ids other than GOST
       28147-89 before the key is touched. */
    if (kek_len != WRAP_KEY || ukm_len != CRYPTOPRO_UKM)
        return ZV_CRYPT_E_INVALID_LENGTH;
    /* Diversification runs on a local copy so the caller's KEK is left unchanged; the copy is
       wiped on every path. */
    uint8_t kek2[WRAP_KEY];
    memcpy(kek2, kek, sizeof kek2);
    zv_crypt_status st = zv_crypt_cryptopro_diversify(ctx, alg, kek2, sizeof kek2, ukm, ukm_len);
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_gost89_wrap(ctx, alg, kek2, sizeof kek2, cek, cek_len, ukm, ukm_len, out);
    zv_crypt_wipe(kek2, sizeof kek2);
    return st;
}

zv_crypt_status zv_crypt_cryptopro_unwrap(zv_crypt_ctx *ctx, uint32_t alg,
                                          const uint8_t *kek, size_t kek_len,
                                          const zv_crypt_wrapped_key *in, uint8_t *cek_out,
                                          size_t cek_out_len)
{
    if (ctx == NULL || kek == NULL || in == NULL || cek_out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* The CryptoPro unwrap takes exactly 8 UKM bytes, narrower than the 8 to 16 the plain unwrap
       accepts. */
    if (kek_len != WRAP_KEY || in->ukm_len != CRYPTOPRO_UKM)
        return ZV_CRYPT_E_INVALID_LENGTH;
    uint8_t kek2[WRAP_KEY];
    memcpy(kek2, kek, sizeof kek2);
    zv_crypt_status st =
        zv_crypt_cryptopro_diversify(ctx, alg, kek2, sizeof kek2, in->ukm, CRYPTOPRO_UKM);
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_gost89_unwrap(ctx, alg, kek2, sizeof kek2, in, cek_out, cek_out_len);
    zv_crypt_wipe(kek2, sizeof kek2);
    return st;
}

zv_crypt_status zv_crypt_cipher_run_once(zv_crypt_cipher *c, int encrypt, const uint8_t *key, size_t key_len,
                                         const zv_crypt_cipher_params *params, const uint8_t *in, uint8_t *out,
                                         size_t len)
{
    zv_crypt_status st = encrypt ? zv_crypt_cipher_encrypt_init(c, key, key_len, params)
                                 : zv_crypt_cipher_decrypt_init(c, key, key_len, params);
    if (st == ZV_CRYPT_OK)
        st = encrypt ? zv_crypt_cipher_encrypt(c, in, out, len) : zv_crypt_cipher_decrypt(c, in, out, len);
    /* Final runs even when init or the pass fails, so the schedule is wiped on every path. */
    zv_crypt_cipher_encrypt_final(c);
    return st;
}
