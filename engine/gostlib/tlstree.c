/* TLSTREE key schedule: three levels of KDF_256 under masks of the record
 * sequence number, with the level keys cached so that consecutive records
 * recompute only the levels whose masked bits changed. */
#include "engine/gostlib/tlstree_internal.h"

#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/kdf_internal.h"

#include <errno.h>
#include <string.h>

/* TLSTREE_KEY is the byte length of the root key, of each level key and of the derived key;
   LEVEL_LABEL is five letters, one digit, one zero byte and eight sequence bytes. */
enum { TLSTREE_KEY = 32, LEVEL_LABEL = 15 };

/* Maps a pthread_mutex_init error to a status: ENOMEM becomes a memory error, any other code an
   internal one. */
static zv_crypt_status mutex_status(int err)
{
    return err == ENOMEM ? ZV_CRYPT_E_NO_MEMORY : ZV_CRYPT_E_INTERNAL;
}

/* Record with a fresh HMAC object and mutex, nothing else set. */
static zv_crypt_status tlstree_alloc(zv_crypt_ctx *ctx, zv_crypt_tlstree **out)
{
    zv_crypt_tlstree *t = zv_crypt_mem_alloc(ctx, sizeof *t);
    if (t == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    /* Zeroing leaves flags at 0, so the record reads as having no root key until set_key runs. */
    memset(t, 0, sizeof *t);
    t->ctx = ctx;
    zv_crypt_status st = zv_crypt_hmac_new(ctx, ZV_CRYPT_HASH_STREEBOG256, &t->hmac);
    if (st != ZV_CRYPT_OK) {
        zv_crypt_mem_free(ctx, t);
        return st;
    }
    int err = pthread_mutex_init(&t->mutex, NULL);
    if (err != 0) {
        zv_crypt_hmac_free(t->hmac);
        zv_crypt_mem_free(ctx, t);
        return mutex_status(err);
    }
    *out = t;
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_tlstree_new(zv_crypt_ctx *ctx, zv_crypt_tlstree **out)
{
    if (ctx == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    return tlstree_alloc(ctx, out);
}

zv_crypt_status zv_crypt_tlstree_copy(zv_crypt_tlstree *src, zv_crypt_tlstree **dst)
{
    /* Asking for the copy to land in the pointer that already holds src is refused. */
    if (src == NULL || dst == NULL || *dst == src)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    zv_crypt_tlstree *t = NULL;
    zv_crypt_status st = tlstree_alloc(src->ctx, &t);
    if (st != ZV_CRYPT_OK)
        return st;
    /* src stays locked while its fields are read, so a derive running on src cannot leave the copy
       with levels from two different sequence numbers. */
    if (pthread_mutex_lock(&src->mutex) != 0) {
        zv_crypt_tlstree_free(t);
        return ZV_CRYPT_E_INTERNAL;
    }
    t->flags = src->flags;
    memcpy(t->root, src->root, sizeof t->root);
    t->last_seq = src->last_seq;
    t->c1 = src->c1;
    t->c2 = src->c2;
    t->c3 = src->c3;
    memcpy(t->k1, src->k1, sizeof t->k1);
    memcpy(t->k2, src->k2, sizeof t->k2);
    memcpy(t->k3, src->k3, sizeof t->k3);
    if (pthread_mutex_unlock(&src->mutex) != 0) {
        /* free does not wipe, so the copied keys are cleared before the record is released. */
        zv_crypt_tlstree_clear(t);
        zv_crypt_tlstree_free(t);
        return ZV_CRYPT_E_INTERNAL;
    }
    *dst = t;
    return ZV_CRYPT_OK;
}

void zv_crypt_tlstree_free(zv_crypt_tlstree *t)
{
    if (t == NULL)
        return;
    pthread_mutex_destroy(&t->mutex);
    zv_crypt_hmac_free(t->hmac);
    zv_crypt_mem_free(t->ctx, t);
}

/* 1 to 63 one bits at the top, zeros below. */
static int mask_valid(uint64_t m)
{
    /* Example: m = 0xFFFFFFFFFFFFFFC0 gives low = 0x3F, and 0x3F & 0x40 is 0, so the mask is
       valid; m of all ones gives low = 0 and is refused. */
    const uint64_t low = ~m; /* must be 2^k - 1 with 1 <= k <= 63 */
    return m != 0 && low != 0 && (low & (low + 1)) == 0;
}

zv_crypt_status zv_crypt_tlstree_set_key(zv_crypt_tlstree *t, const uint8_t *key,
                                         size_t key_len, const uint64_t *masks)
{
    if (t == NULL || key == NULL || masks == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (key_len != TLSTREE_KEY)
        return ZV_CRYPT_E_INVALID_LENGTH;
    /* For masks of the form mask_valid accepts, a larger value has more one bits, so this order
       makes c1's bits a subset of c2's and c2's a subset of c3's: the first level changes least
       often. */
    if (masks[0] > masks[1] || masks[1] > masks[2])
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    for (int i = 0; i < 3; i++)
        if (!mask_valid(masks[i]))
            return ZV_CRYPT_E_INVALID_ARGUMENT;

    if (pthread_mutex_lock(&t->mutex) != 0)
        return ZV_CRYPT_E_INTERNAL;
    memcpy(t->root, key, TLSTREE_KEY);
    t->c1 = masks[0];
    t->c2 = masks[1];
    t->c3 = masks[2];
    /* The cache flag is dropped here, so the next derive rebuilds all three levels from the new
       root whatever last_seq holds. */
    t->last_seq = 0;
    t->flags = ZV_CRYPT_TLSTREE_ROOT_SET;
    return pthread_mutex_unlock(&t->mutex) == 0 ? ZV_CRYPT_OK : ZV_CRYPT_E_INTERNAL;
}

zv_crypt_status zv_crypt_tlstree_clear(zv_crypt_tlstree *t)
{
    if (t == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (pthread_mutex_lock(&t->mutex) != 0)
        return ZV_CRYPT_E_INTERNAL;
    zv_crypt_wipe(t->root, sizeof t->root);
    zv_crypt_wipe(t->k1, sizeof t->k1);
    zv_crypt_wipe(t->k2, sizeof t->k2);
    zv_crypt_wipe(t->k3, sizeof t->k3);
    t->flags = 0;
    return pthread_mutex_unlock(&t->mutex) == 0 ? ZV_CRYPT_OK : ZV_CRYPT_E_INTERNAL;
}

/* out = KDF_256(in, "level" j || 0x00 || BE64(seq & mask)). */
static zv_crypt_status level_key(zv_crypt_tlstree *t, int j, const uint8_t *in, uint64_t seq,
                                 uint64_t mask, uint8_t *out)
{
    /* Bytes 0..6 are the letters, the level digit and 0x00; the loop fills bytes 7..14 big-endian.
       Example: j = 2 and seq & mask = 0x0102 give '2' at byte 5 and 0x01, 0x02 at bytes 13 and 14. */
    uint8_t label[LEVEL_LABEL] = {'l', 'e', 'v', 'e', 'l', (uint8_t)('0' + j), 0x00};
    const uint64_t v = seq & mask;
    for (int i = 0; i < 8; i++)
        label[7 + i] = (uint8_t)(v >> (56 - 8 * i));
    return zv_crypt_kdf_tree_with(t->hmac, in, TLSTREE_KEY, label, sizeof label, 1,
                                  TLSTREE_KEY, 0, TLSTREE_KEY, out);
}

/* Recomputes the levels from `from` (1..3) down to 3. */
static zv_crypt_status recompute(zv_crypt_tlstree *t, uint64_t seq, int from)
{
    zv_crypt_status st = ZV_CRYPT_OK;
    /* Each level is keyed by the one above it, so rebuilding a level forces all levels below it;
       level 3 is rebuilt on every call. */
    if (from <= 1)
        st = level_key(t, 1, t->root, seq, t->c1, t->k1);
    if (st == ZV_CRYPT_OK && from <= 2)
        st = level_key(t, 2, t->k1, seq, t->c2, t->k2);
    if (st == ZV_CRYPT_OK)
        st = level_key(t, 3, t->k2, seq, t->c3, t->k3);
    return st;
}

zv_crypt_status zv_crypt_tlstree_derive(zv_crypt_tlstree *t, uint64_t seq, uint8_t *out,
                                        size_t out_len)
{
    if (t == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (out_len != TLSTREE_KEY)
        return ZV_CRYPT_E_INVALID_LENGTH;
    if (pthread_mutex_lock(&t->mutex) != 0)
        return ZV_CRYPT_E_INTERNAL;

    zv_crypt_status st = ZV_CRYPT_OK;
    if (!(t->flags & ZV_CRYPT_TLSTREE_ROOT_SET)) {
        st = ZV_CRYPT_E_NOT_INITIALIZED;
    } else {
        /* changed has a one at each bit where seq and the cached number differ; the coarsest mask
           it touches picks the first level to rebuild. Example: with a valid cache, c3 covering
           bit 6 and c1, c2 not, seq 64 after 0 rebuilds only level 3. */
        const uint64_t changed = seq ^ t->last_seq;
        int from = 4; /* nothing to recompute */
        if (!(t->flags & ZV_CRYPT_TLSTREE_CACHE_VALID) || (changed & t->c1))
            from = 1;
        else if (changed & t->c2)
            from = 2;
        else if (changed & t->c3)
            from = 3;
        /* from stays 4 when no masked bit changed, and the cached level-3 key is returned as it
           is. */
        if (from <= 3)
            st = recompute(t, seq, from);
        if (st == ZV_CRYPT_OK) {
            memcpy(out, t->k3, TLSTREE_KEY);
            t->flags |= ZV_CRYPT_TLSTREE_CACHE_VALID;
            t->last_seq = seq;
        } else {
            /* Half-updated levels must not be reused. */
            t->flags &= ~ZV_CRYPT_TLSTREE_CACHE_VALID;
        }
    }
    if (pthread_mutex_unlock(&t->mutex) != 0)
        return ZV_CRYPT_E_INTERNAL;
    return st;
}
