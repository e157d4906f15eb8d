/* KExp15 / KImp15 key export for Magma and Kuznyechik: CTR encryption of
 * key || OMAC(iv || key) under two separate keys. */
#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/kdf_internal.h"

#include <string.h>

/* KEXP_KEY is the length of both keys and of the exported key; KEXP_MAX_BLOCK, the Kuznyechik
   block, sizes the buffers for either cipher. */
enum { KEXP_KEY = 32, KEXP_MAX_BLOCK = 16 };

/* Block size of the algorithms KExp15 handles, 0 for any other. */
static size_t kexp_block(uint32_t alg)
{
    if (alg == ZV_CRYPT_ALG_MAGMA)
        return 8;
    if (alg == ZV_CRYPT_ALG_KUZNYECHIK)
        return 16;
    return 0;
}

/* OMAC (no rekeying) of iv || key into mac (n bytes). */
static zv_crypt_status omac(zv_crypt_cipher *c, const uint8_t *k_mac, const uint8_t *iv,
                            size_t iv_len, const uint8_t *key, uint8_t *mac, size_t n)
{
    zv_crypt_mac_params p;
    memset(&p, 0, sizeof p);
    p.mode = 1;
    /* Both the IV and the key are MACed under k_mac, a key separate from the CTR key. */
    zv_crypt_status st = zv_crypt_mac_init(c, k_mac, KEXP_KEY, &p);
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_mac_update(c, iv, iv_len);
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_mac_update(c, key, KEXP_KEY);
    /* The tag is n bytes, a full block of the cipher. */
    size_t len = n;
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_mac_final(c, mac, &len);
    zv_crypt_cipher_encrypt_final(c);
    return st;
}

/* CTR (no rekeying) of len bytes under k_enc; encryption and decryption agree. */
static zv_crypt_status ctr(zv_crypt_cipher *c, int encrypt, const uint8_t *k_enc,
                           const uint8_t *iv, size_t iv_len, const uint8_t *in, uint8_t *out,
                           size_t len)
{
    zv_crypt_cipher_params p;
    memset(&p, 0, sizeof p);
    p.mode = ZV_CRYPT_MODE_CTR;
    p.rekey = ZV_CRYPT_REKEY_NONE;
    p.iv = iv;
    p.iv_len = iv_len;
    return zv_crypt_cipher_run_once(c, encrypt, k_enc, KEXP_KEY, &p, in, out, len);
}

zv_crypt_status zv_crypt_kexp15(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *k_mac,
                                size_t k_mac_len, const uint8_t *k_enc, size_t k_enc_len,
                                const uint8_t *key, size_t key_len, const uint8_t *iv,
                                size_t iv_len, uint8_t *out, size_t *out_len)
{
    if (ctx == NULL || k_mac == NULL || k_enc == NULL || key == NULL || iv == NULL ||
        out_len == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    const size_t n = kexp_block(alg);
    if (n == 0)
        return ZV_CRYPT_E_BAD_ALG;
    /* The IV is half a block: 4 bytes for Magma, 8 for Kuznyechik. */
    if (k_mac_len != KEXP_KEY || k_enc_len != KEXP_KEY || key_len != KEXP_KEY ||
        iv_len != n / 2)
        return ZV_CRYPT_E_INVALID_LENGTH;
    /* Output is the key plus a one-block tag: 40 bytes for Magma, 48 for Kuznyechik. */
    const size_t size = KEXP_KEY + n;
    /* *out_len gets the needed size before any buffer check, so a null out is a size query and a
       short buffer also learns how much it needs. */
    const size_t room = *out_len;
    *out_len = size;
    if (out == NULL)
        return ZV_CRYPT_OK;
    if (room < size)
        return ZV_CRYPT_E_INVALID_LENGTH;

    zv_crypt_cipher *c = NULL;
    zv_crypt_status st = zv_crypt_cipher_new(ctx, alg, &c);
    if (st != ZV_CRYPT_OK)
        return st;
    /* plain is key || tag; all of it is CTR-encrypted as one stream under k_enc, with the same IV
       that opened the OMAC input. */
    uint8_t plain[KEXP_KEY + KEXP_MAX_BLOCK];
    memcpy(plain, key, KEXP_KEY);
    st = omac(c, k_mac, iv, iv_len, key, plain + KEXP_KEY, n);
    if (st == ZV_CRYPT_OK)
        st = ctr(c, 1, k_enc, iv, iv_len, plain, out, size);
    /* Wiped on every path, since it holds the key in clear. */
    zv_crypt_wipe(plain, sizeof plain);
    zv_crypt_cipher_free(c);
    return st;
}

zv_crypt_status zv_crypt_kimp15(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *k_mac,
                                size_t k_mac_len, const uint8_t *k_enc, size_t k_enc_len,
                                const uint8_t *in, size_t in_len, const uint8_t *iv,
                                size_t iv_len, uint8_t *key_out, size_t key_out_len)
{
    if (ctx == NULL || k_mac == NULL || k_enc == NULL || in == NULL || iv == NULL ||
        key_out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    const size_t n = kexp_block(alg);
    if (n == 0)
        return ZV_CRYPT_E_BAD_ALG;
    if (k_mac_len != KEXP_KEY || k_enc_len != KEXP_KEY || iv_len != n / 2 ||
        in_len != KEXP_KEY + n || key_out_len < KEXP_KEY)
        return ZV_CRYPT_E_INVALID_LENGTH;

    zv_crypt_cipher *c = NULL;
    zv_crypt_status st = zv_crypt_cipher_new(ctx, alg, &c);
    if (st != ZV_CRYPT_OK)
        return st;
    uint8_t plain[KEXP_KEY + KEXP_MAX_BLOCK];
    uint8_t mac[KEXP_MAX_BLOCK];
    /* in_len is exactly key plus tag, so the decryption yields the candidate key followed by the
       candidate tag. */
    st = ctr(c, 0, k_enc, iv, iv_len, in, plain, in_len);
    if (st == ZV_CRYPT_OK)
        st = omac(c, k_mac, iv, iv_len, plain, mac, n);
    /* The OMAC over iv || recovered key must match the recovered tag; memdiff returns nonzero on
       any difference. */
    if (st == ZV_CRYPT_OK && zv_crypt_kdf_memdiff(mac, plain + KEXP_KEY, n) != 0)
        st = ZV_CRYPT_E_INVALID_KEY;
    /* key_out is written only after the tag matches; on failure it is left as the caller passed
       it. */
    if (st == ZV_CRYPT_OK)
        memcpy(key_out, plain, KEXP_KEY);
    zv_crypt_wipe(plain, sizeof plain);
    zv_crypt_wipe(mac, sizeof mac);
    zv_crypt_cipher_free(c);
    return st;
}
