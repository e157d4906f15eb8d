/* Cipher contexts: creation, copies, keying, the data entry points and the
 * finals shared by every mode. */
#include <string.h>

#include "engine/gostlib/cipher_internal.h"

#pragma weak zv_crypt_mgm_check_len

/* Accepts whatever zv_crypt_alg_is_gost89 reports, plus Magma and Kuznyechik; both new and copy
   refuse anything else. */
static bool alg_known(uint32_t alg)
{
    return zv_crypt_alg_is_gost89(alg) || alg == ZV_CRYPT_ALG_MAGMA || alg == ZV_CRYPT_ALG_KUZNYECHIK;
}

zv_crypt_status zv_crypt_cipher_new(zv_crypt_ctx *ctx, uint32_t alg, zv_crypt_cipher **out)
{
    if (ctx == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* A context without a random generator is refused before any memory is taken. */
    if (ctx->rng == NULL)
        return ZV_CRYPT_E_RNG_NOT_INITIALIZED;
    if (!alg_known(alg))
        return ZV_CRYPT_E_BAD_ALG;
    zv_crypt_cipher *c = zv_crypt_mem_alloc(ctx, sizeof *c);
    if (c == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    /* Zeroed before binding, so every field the bind step does not set starts at zero, including
       nested and schedule. */
    memset(c, 0, sizeof *c);
    c->ctx = ctx;
    c->alg = alg;
    /* Kuznyechik gets its own bind and every other accepted algorithm goes through
       zv_crypt_gost89_bind; on failure the object is freed and *out is left unchanged. */
    zv_crypt_status st = alg == ZV_CRYPT_ALG_KUZNYECHIK ? zv_crypt_kuz_bind(c) : zv_crypt_gost89_bind(c);
    if (st != ZV_CRYPT_OK) {
        zv_crypt_mem_free(ctx, c);
        return st;
    }
    c->s = c->n;
    /* New contexts are idle and accept no data until an init call. */
    c->state = ZV_CRYPT_STATE_IDLE;
    *out = c;
    return ZV_CRYPT_OK;
}

uint32_t zv_crypt_cipher_alg(const zv_crypt_cipher *c)
{
    return c == NULL ? 0 : c->alg;
}

void zv_crypt_cipher_free(zv_crypt_cipher *c)
{
    if (c == NULL)
        return;
    /* Releases the nested chain first, each level through this same function, before the schedule
       and the object itself. */
    zv_crypt_cipher_free(c->nested);
    zv_crypt_mem_free(c->ctx, c->schedule);
    zv_crypt_mem_free(c->ctx, c);
}

zv_crypt_status zv_crypt_cipher_copy(const zv_crypt_cipher *src, zv_crypt_cipher **dst)
{
    /* Copying onto itself is refused, as is a null source or destination. */
    if (src == NULL || dst == NULL || *dst == src)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (!alg_known(src->alg))
        return ZV_CRYPT_E_BAD_ALG;
    zv_crypt_cipher *c = zv_crypt_mem_alloc(src->ctx, sizeof *c);
    if (c == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    memcpy(c, src, sizeof *c);
    /* The byte copy took src's nested pointer; clearing it means a failure below never frees the
       source's nested context. */
    c->nested = NULL;
    /* The schedule is duplicated rather than shared, so each copy can be wiped and freed on its
       own. */
    c->schedule = zv_crypt_mem_alloc(src->ctx, src->schedule_size);
    if (c->schedule == NULL) {
        zv_crypt_mem_free(src->ctx, c);
        return ZV_CRYPT_E_NO_MEMORY;
    }
    memcpy(c->schedule, src->schedule, src->schedule_size);
    if (src->nested != NULL) {
        zv_crypt_status st = zv_crypt_cipher_copy(src->nested, &c->nested);
        if (st != ZV_CRYPT_OK) {
            /* The failed nested copy left nothing to free; the key schedule is wiped before the
               copy is released. */
            c->nested = NULL;
            zv_crypt_wipe(c->schedule, c->schedule_size);
            zv_crypt_cipher_free(c);
            return st;
        }
    }
    *dst = c;
    return ZV_CRYPT_OK;
}

static zv_crypt_status init(zv_crypt_cipher *c, const uint8_t *key, size_t key_len,
                            const zv_crypt_cipher_params *params, bool decrypt)
{
    if (c == NULL || key == NULL || key_len != ZV_CRYPT_CIPHER_KEY_SIZE || params == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* Counters, keystream position and state are reset on every init, so a context can be keyed
       again after use. */
    c->section_count = 0;
    c->rekey_count = 0;
    c->ks_used = 0;
    c->state = ZV_CRYPT_STATE_IDLE;
    /* Only ECB and CBC decryption run the inverse cipher. */
    c->decrypt_keys = decrypt && (params->mode == ZV_CRYPT_MODE_ECB || params->mode == ZV_CRYPT_MODE_CBC);
    /* The key goes in before the mode is set up; if mode setup fails, the fresh key and register
       are wiped and the context goes back to idle. */
    zv_crypt_status st = c->set_key(c, key);
    if (st != ZV_CRYPT_OK)
        return st;
    st = zv_crypt_cipher_setup_mode(c, params, decrypt);
    if (st != ZV_CRYPT_OK) {
        c->wipe_key(c);
        zv_crypt_wipe(c->reg, sizeof c->reg);
        c->state = ZV_CRYPT_STATE_IDLE;
    }
    return st;
}

zv_crypt_status zv_crypt_cipher_encrypt_init(zv_crypt_cipher *c, const uint8_t *key, size_t key_len,
                                             const zv_crypt_cipher_params *params)
{
    return init(c, key, key_len, params, false);
}

zv_crypt_status zv_crypt_cipher_decrypt_init(zv_crypt_cipher *c, const uint8_t *key, size_t key_len,
                                             const zv_crypt_cipher_params *params)
{
    return init(c, key, key_len, params, true);
}

/* Treats both buffers as half-open ranges of len bytes. For a at 100, b at 104 and len 8 the
   ranges share bytes 104 to 107, so they overlap. */
static bool ranges_overlap(const uint8_t *a, const uint8_t *b, size_t len)
{
    uintptr_t x = (uintptr_t)a, y = (uintptr_t)b;
    return x < y + len && y < x + len;
}

static zv_crypt_status update(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len, bool decrypt,
                              bool inplace)
{
    if (c == NULL || (!inplace && out == NULL))
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* State must match the direction given at init, so encrypting on a decrypt context, or any
       call before init or after final, is refused. */
    if (c->state != (decrypt ? ZV_CRYPT_STATE_DECRYPT : ZV_CRYPT_STATE_ENCRYPT))
        return ZV_CRYPT_E_NOT_INITIALIZED;
    /* ECB and CBC take only whole blocks of c->n bytes per call. */
    if ((c->mode == ZV_CRYPT_MODE_ECB || c->mode == ZV_CRYPT_MODE_CBC) && len % c->n != 0)
        return ZV_CRYPT_E_NOT_PADDED;
    if (c->mode == ZV_CRYPT_MODE_MGM) {
        /* The MGM length check is a weak symbol; when it is not linked in, MGM data is refused as
           an unsupported mode. */
        zv_crypt_status st = zv_crypt_mgm_check_len == NULL ? ZV_CRYPT_E_UNSUPPORTED_MODE
                                                            : zv_crypt_mgm_check_len(c, len);
        if (st != ZV_CRYPT_OK)
            return st;
    }
    /* A zero length succeeds once the checks above pass, even with a null input. */
    if (len == 0)
        return ZV_CRYPT_OK;
    if (in == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* In-place calls skip the overlap test because input and output are the same buffer. */
    if (!inplace && ranges_overlap(in, out, len))
        return ZV_CRYPT_E_OVERLAPPED_DATA;
    return zv_crypt_cipher_process(c, in, out, len);
}

zv_crypt_status zv_crypt_cipher_encrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    return update(c, in, out, len, false, false);
}

zv_crypt_status zv_crypt_cipher_decrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len)
{
    return update(c, in, out, len, true, false);
}

zv_crypt_status zv_crypt_cipher_encrypt_inplace(zv_crypt_cipher *c, uint8_t *data, size_t len)
{
    return update(c, data, data, len, false, true);
}

zv_crypt_status zv_crypt_cipher_decrypt_inplace(zv_crypt_cipher *c, uint8_t *data, size_t len)
{
    return update(c, data, data, len, true, true);
}

static void finish(zv_crypt_cipher *c)
{
    if (c == NULL)
        return;
    /* Wipes key material, register and keystream and returns to idle; another init is needed
       before more data. */
    c->wipe_key(c);
    zv_crypt_wipe(c->reg, sizeof c->reg);
    zv_crypt_wipe(c->ks, sizeof c->ks);
    c->ks_used = 0;
    c->state = ZV_CRYPT_STATE_IDLE;
}

/* Encrypt and decrypt finals do the same work. */
void zv_crypt_cipher_encrypt_final(zv_crypt_cipher *c)
{
    finish(c);
}

void zv_crypt_cipher_decrypt_final(zv_crypt_cipher *c)
{
    finish(c);
}
