/*
 * Manages GOST EC key objects. key_new allocates a zeroed key bound to a context and a curve;
 * key_set imports a public point, a private scalar or both; generate draws d from the context's
 * rng2. The flags word records which of d and Q are present. It is published with release stores
 * only after the data is written, so readers that load it with acquire see complete values. Q need
 * not be supplied: ensure_public computes d x G on first use under the spin byte, and the public
 * getter goes through it. Both getters report the needed size through *len and write nothing when
 * out is NULL.
 */
#include "engine/gostlib/ec_internal.h"

#include "engine/gostlib/ctx_internal.h"

#include <string.h>

/* Draws, each possibly rejected as 0 or 1, allowed before random_scalar gives up with
   ZV_CRYPT_E_RNG. */
#define MAX_SCALAR_DRAWS 32

zv_crypt_status zv_crypt_ec_key_new(zv_crypt_ctx *ctx, uint32_t type, uint32_t curve_id,
                                    zv_crypt_ec_key **out)
{
    if (ctx == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (type != ZV_CRYPT_EC_KEY_TYPE_GOST)
        return ZV_CRYPT_E_BAD_ALG;
    const zv_crypt_curve *curve = zv_crypt_curve_find(curve_id);
    if (curve == NULL)
        return ZV_CRYPT_E_INVALID_PARAMSET;
    zv_crypt_ec_key *k = zv_crypt_mem_alloc(ctx, sizeof(*k));
    if (k == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    /* Zeroing leaves flags 0 (no d, no Q) and spin 0 (unlocked). */
    memset(k, 0, sizeof(*k));
    k->ctx = ctx;
    k->type = type;
    k->curve_id = curve_id;
    k->curve = curve;
    *out = k;
    return ZV_CRYPT_OK;
}

void zv_crypt_ec_key_free(zv_crypt_ec_key *k)
{
    if (k == NULL)
        return;
    /* Read before the wipe, which clears k->ctx, because the context is still needed to free the
       memory. */
    zv_crypt_ctx *ctx = k->ctx;
    zv_crypt_wipe(k, sizeof(*k));
    zv_crypt_mem_free(ctx, k);
}

uint32_t zv_crypt_ec_key_type(const zv_crypt_ec_key *k)
{
    return k == NULL ? 0 : k->type;
}

uint32_t zv_crypt_ec_key_curve(const zv_crypt_ec_key *k)
{
    return k == NULL ? 0 : k->curve_id;
}

size_t zv_crypt_ec_private_size(uint32_t curve_id)
{
    /* Depends on the curve ids being ordered: the 256-bit ones run from TC26_256_A to CRYPTOPRO_C
       and the 512-bit ones from TC26_512_A to TC26_512_C. An unknown id gives 0, and so a public
       size of 0. */
    if (curve_id >= ZV_CRYPT_CURVE_TC26_256_A && curve_id <= ZV_CRYPT_CURVE_CRYPTOPRO_C)
        return 32;
    if (curve_id >= ZV_CRYPT_CURVE_TC26_512_A && curve_id <= ZV_CRYPT_CURVE_TC26_512_C)
        return 64;
    return 0;
}

size_t zv_crypt_ec_public_size(uint32_t curve_id)
{
    return 2 * zv_crypt_ec_private_size(curve_id);
}

/* With check: a given public point must be valid, d must lie in (0, q), and a
 * pair must match. Nothing is changed when a check fails. */
static zv_crypt_status check_key(const zv_crypt_curve *c, const uint64_t *d, const uint64_t *qx,
                                 const uint64_t *qy, int have_pub)
{
    if (d != NULL) {
        if (zv_crypt_bn_is_zero(d, c->words) || zv_crypt_bn_cmp(d, c->q, c->words) >= 0)
            return ZV_CRYPT_E_INVALID_KEY;
    }
    if (!have_pub)
        return ZV_CRYPT_OK;
    /* zv_crypt_point_valid rejects G and -G themselves, as well as points off the curve. */
    if (!zv_crypt_point_valid(qx, qy, c))
        return ZV_CRYPT_E_INVALID_KEY;
    if (d == NULL)
        return ZV_CRYPT_OK;

    uint64_t x[ZV_BN_MAX_WORDS], y[ZV_BN_MAX_WORDS];
    zv_crypt_status st = ZV_CRYPT_OK;
    if (!zv_crypt_point_mul_base(x, y, d, c))
        st = ZV_CRYPT_E_FATAL;
    else if (zv_crypt_bn_cmp(x, qx, c->words) != 0 || zv_crypt_bn_cmp(y, qy, c->words) != 0)
        st = ZV_CRYPT_E_INVALID_KEY;
    zv_crypt_wipe(x, sizeof(x));
    zv_crypt_wipe(y, sizeof(y));
    return st;
}

zv_crypt_status zv_crypt_ec_key_set(zv_crypt_ec_key *k, const uint8_t *pub, size_t pub_len,
                                    const uint8_t *priv, size_t priv_len, int check)
{
    if (k == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* At least one part is required: a NULL pub must come with pub_len 0 and a non-NULL priv, so
       pub and priv both NULL is rejected. */
    if (pub == NULL && (pub_len != 0 || priv == NULL))
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (priv == NULL && priv_len != 0)
        return ZV_CRYPT_E_INVALID_ARGUMENT;

    const zv_crypt_curve *c = k->curve;
    /* Lengths must match exactly: for 32-byte coordinates pub is 64 bytes and priv is 32. */
    if (pub != NULL && pub_len != 2 * c->bytes)
        return ZV_CRYPT_E_INVALID_LENGTH;
    if (priv != NULL && priv_len != c->bytes)
        return ZV_CRYPT_E_INVALID_LENGTH;

    uint64_t d[ZV_BN_MAX_WORDS] = {0}, qx[ZV_BN_MAX_WORDS] = {0}, qy[ZV_BN_MAX_WORDS] = {0};
    if (priv != NULL)
        zv_crypt_bn_from_bytes(d, c->words, priv, priv_len);
    if (pub != NULL) {
        zv_crypt_bn_from_bytes(qx, c->words, pub, c->bytes);
        zv_crypt_bn_from_bytes(qy, c->words, pub + c->bytes, c->bytes);
    }

    zv_crypt_status st = ZV_CRYPT_OK;
    if (check)
        st = check_key(c, priv != NULL ? d : NULL, qx, qy, pub != NULL);
    if (st == ZV_CRYPT_OK) {
        /* The flags are replaced, not merged. Setting only priv drops an earlier PUBLIC flag, so Q
           is later recomputed from the new d. */
        uint32_t flags = 0;
        zv_crypt_wipe(k->d, sizeof(k->d));
        if (priv != NULL) {
            memcpy(k->d, d, sizeof(d));
            flags |= ZV_EC_FLAG_PRIVATE;
        }
        if (pub != NULL) {
            memcpy(k->qx, qx, sizeof(qx));
            memcpy(k->qy, qy, sizeof(qy));
            flags |= ZV_EC_FLAG_PUBLIC;
        }
        /* A release store after d and Q are written, pairing with the acquire loads in
           ensure_public and the getters. */
        __atomic_store_n(&k->flags, flags, __ATOMIC_RELEASE);
    }
    zv_crypt_wipe(d, sizeof(d));
    return st;
}

zv_crypt_status zv_crypt_ec_ensure_public(zv_crypt_ec_key *k)
{
    uint32_t flags = __atomic_load_n(&k->flags, __ATOMIC_ACQUIRE);
    if (flags & ZV_EC_FLAG_PUBLIC)
        return ZV_CRYPT_OK;
    if (!(flags & ZV_EC_FLAG_PRIVATE))
        return ZV_CRYPT_E_NOT_INITIALIZED;

    /* Spins until this thread changes spin from 0 to 1. The acquire makes the winner see the
       writes of the thread that last released it. */
    while (__atomic_exchange_n(&k->spin, 1, __ATOMIC_ACQUIRE))
        ;
    zv_crypt_status st = ZV_CRYPT_OK;
    /* Another thread may have computed Q while this one waited. */
    if (!(__atomic_load_n(&k->flags, __ATOMIC_ACQUIRE) & ZV_EC_FLAG_PUBLIC)) {
        const zv_crypt_curve *c = k->curve;
        uint64_t x[ZV_BN_MAX_WORDS] = {0}, y[ZV_BN_MAX_WORDS] = {0};
        /* The on-curve check catches a bad result before it is published. On failure the flag
           stays clear, so a later call tries again. */
        if (zv_crypt_point_mul_base(x, y, k->d, c) && zv_crypt_point_on_curve(x, y, c)) {
            memcpy(k->qx, x, sizeof(x));
            memcpy(k->qy, y, sizeof(y));
            /* Set only after qx and qy are written, so any thread that sees PUBLIC reads a
               complete Q. */
            __atomic_or_fetch(&k->flags, ZV_EC_FLAG_PUBLIC, __ATOMIC_RELEASE);
        } else {
            st = ZV_CRYPT_E_FATAL;
        }
    }
    __atomic_store_n(&k->spin, 0, __ATOMIC_RELEASE);
    return st;
}

zv_crypt_status zv_crypt_ec_key_get_public(zv_crypt_ec_key *k, uint8_t *out, size_t *len)
{
    if (k == NULL || len == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    zv_crypt_status st = zv_crypt_ec_ensure_public(k);
    if (st != ZV_CRYPT_OK)
        return st;

    const zv_crypt_curve *c = k->curve;
    size_t size = 2 * c->bytes;
    /* *len receives the needed size before the room check, so a caller with too small a buffer
       still learns it: 64 for 32-byte coordinates. */
    size_t room = *len;
    *len = size;
    if (out == NULL)
        return ZV_CRYPT_OK;
    if (room < size)
        return ZV_CRYPT_E_INVALID_LENGTH;
    zv_crypt_bn_to_bytes(out, c->bytes, k->qx, c->words);
    zv_crypt_bn_to_bytes(out + c->bytes, c->bytes, k->qy, c->words);
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_ec_key_get_private(const zv_crypt_ec_key *k, uint8_t *out, size_t *len)
{
    if (k == NULL || len == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (!(__atomic_load_n(&k->flags, __ATOMIC_ACQUIRE) & ZV_EC_FLAG_PRIVATE))
        return ZV_CRYPT_E_NOT_INITIALIZED;

    const zv_crypt_curve *c = k->curve;
    size_t room = *len;
    *len = c->bytes;
    if (out == NULL)
        return ZV_CRYPT_OK;
    if (room < c->bytes)
        return ZV_CRYPT_E_INVALID_LENGTH;
    zv_crypt_bn_to_bytes(out, c->bytes, k->d, c->words);
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_ec_random_scalar(int (*rng)(uint8_t *out, size_t len),
                                          const zv_crypt_curve *c, uint64_t *out)
{
    /* The 8 extra bytes make the bias of the reduction negligible. */
    uint8_t buf[8 * ZV_BN_MAX_WORDS + 8];
    uint64_t wide[ZV_BN_MAX_WORDS + 1];
    /* Example: 32-byte coordinates give draw = 40 bytes, read into n + 1 = 5 words (exactly 320
       bits) and then reduced to 4 words. */
    const size_t n = c->words, draw = c->bytes + 8;
    zv_crypt_mont mq;
    zv_crypt_status st = ZV_CRYPT_E_RNG;

    zv_crypt_mont_init(&mq, c->q, n);
    for (int i = 0; i < MAX_SCALAR_DRAWS; i++) {
        /* An rng failure ends the loop at once with ZV_CRYPT_E_RNG; no further draws are tried. */
        if (rng(buf, draw) != 0)
            break;
        zv_crypt_bn_from_bytes(wide, n + 1, buf, draw);
        zv_crypt_mont_reduce(out, wide, n + 1, &mq);
        /* Rejected when 0 or 1: the words above bit 0 all zero. */
        uint64_t high = out[0] >> 1;
        for (size_t w = 1; w < n; w++)
            high |= out[w];
        if (zv_crypt_ct_nonzero_mask(high) != 0) {
            st = ZV_CRYPT_OK;
            break;
        }
    }
    zv_crypt_wipe(buf, sizeof(buf));
    zv_crypt_wipe(wide, sizeof(wide));
    return st;
}

void zv_crypt_ec_digest_scalar(uint64_t *e, const uint8_t *digest, const zv_crypt_curve *c)
{
    uint64_t t[ZV_BN_MAX_WORDS];
    zv_crypt_mont mq;
    zv_crypt_mont_init(&mq, c->q, c->words);
    zv_crypt_bn_from_bytes(t, c->words, digest, c->bytes);
    zv_crypt_mont_reduce(e, t, c->words, &mq);
    /* Turns e = 0 into 1 without a branch; nonzero values are left as they are. */
    e[0] |= zv_crypt_bn_zero_mask(e, c->words) & 1u;
}

zv_crypt_status zv_crypt_ec_generate(zv_crypt_ec_key *k)
{
    if (k == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* Key generation needs the context's rng2; without it, the key is left unchanged. */
    if (k->ctx->rng2 == NULL)
        return ZV_CRYPT_E_RNG_NOT_INITIALIZED;

    /* Flags are cleared and d is wiped before drawing, so after a failure the key reports neither
       d nor Q. */
    __atomic_store_n(&k->flags, 0u, __ATOMIC_RELEASE);
    zv_crypt_wipe(k->d, sizeof(k->d));
    uint64_t d[ZV_BN_MAX_WORDS] = {0};
    zv_crypt_status st = zv_crypt_ec_random_scalar(k->ctx->rng2, k->curve, d);
    if (st == ZV_CRYPT_OK) {
        memcpy(k->d, d, sizeof(d));
        /* Only PRIVATE is set; Q is computed later by ensure_public. */
        __atomic_store_n(&k->flags, ZV_EC_FLAG_PRIVATE, __ATOMIC_RELEASE);
    }
    zv_crypt_wipe(d, sizeof(d));
    return st;
}
