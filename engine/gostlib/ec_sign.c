/*
 * Makes and checks GOST signatures over a digest with a key's curve. Signing draws a random nonce,
 * takes r from the x coordinate of the nonce times G, and computes s = r d + nonce e mod q,
 * drawing again when a step is rejected. Verifying range-checks r and s, forms z1 = s/e and z2 =
 * -r/e mod q, and asks whether z1 G + z2 Q has x coordinate r. Both take a digest exactly one
 * curve scalar wide and a signature of r followed by s.
 */
#include "engine/gostlib/ec_internal.h"

#include "engine/gostlib/ctx_internal.h"

#include <string.h>

/* Each rejected nonce costs one attempt; after this many the call gives up with ZV_CRYPT_E_FATAL. */
#define MAX_SIGN_ATTEMPTS 32

zv_crypt_status zv_crypt_ec_sign(zv_crypt_ec_key *k, const uint8_t *digest, size_t digest_len,
                                 uint8_t *sig, size_t *sig_len)
{
    if (k == NULL || digest == NULL || sig_len == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (k->type != ZV_CRYPT_EC_KEY_TYPE_GOST)
        return ZV_CRYPT_E_UNSUPPORTED_ALG;
    if (!(__atomic_load_n(&k->flags, __ATOMIC_ACQUIRE) & ZV_EC_FLAG_PRIVATE))
        return ZV_CRYPT_E_INVALID_KEY;
    if (k->ctx->rng == NULL)
        return ZV_CRYPT_E_RNG_NOT_INITIALIZED;

    const zv_crypt_curve *c = k->curve;
    const size_t n = c->words;
    if (digest_len != c->bytes)
        return ZV_CRYPT_E_INVALID_LENGTH;
    /* The caller's buffer size is kept before *sig_len is overwritten; a NULL sig only asks for
       the size, e.g. 64 bytes on a 32-byte curve. */
    size_t room = *sig_len;
    if (sig == NULL) {
        *sig_len = 2 * c->bytes;
        return ZV_CRYPT_OK;
    }
    if (room < 2 * c->bytes) {
        *sig_len = 2 * c->bytes;
        return ZV_CRYPT_E_INVALID_LENGTH;
    }

    uint64_t e[ZV_BN_MAX_WORDS] = {0}, nonce[ZV_BN_MAX_WORDS] = {0};
    uint64_t x[ZV_BN_MAX_WORDS], y[ZV_BN_MAX_WORDS];
    uint64_t r[ZV_BN_MAX_WORDS] = {0}, s[ZV_BN_MAX_WORDS] = {0}, t[ZV_BN_MAX_WORDS];
    zv_crypt_mont mq;
    /* Stays ZV_CRYPT_E_FATAL if every attempt is rejected. */
    zv_crypt_status st = ZV_CRYPT_E_FATAL;

    /* Everything below runs the same steps whatever the nonce and the key:
     * the multiple of G through the table under masks, the scalars by
     * Montgomery products. Only the rejections (probability about 2^-250)
     * branch. */
    zv_crypt_mont_init(&mq, c->q, n);
    zv_crypt_ec_digest_scalar(e, digest, c);
    for (int attempt = 0; attempt < MAX_SIGN_ATTEMPTS; attempt++) {
        /* A failing draw ends the loop with the generator's status; the wipes below still run. */
        zv_crypt_status draw = zv_crypt_ec_random_scalar(k->ctx->rng, c, nonce);
        if (draw != ZV_CRYPT_OK) {
            st = draw;
            break;
        }
        if (!zv_crypt_point_mul_base(x, y, nonce, c))
            continue;
        /* r comes from x through q's Montgomery context; a zero r would make the signature
           invalid, so the nonce is drawn again. */
        zv_crypt_mont_reduce(r, x, n, &mq);
        if (zv_crypt_bn_is_zero(r, n))
            continue;
        /* s = r d + k e mod q */
        zv_crypt_mont_mod_mul(s, r, k->d, &mq);
        zv_crypt_mont_mod_mul(t, nonce, e, &mq);
        zv_crypt_bn_mod_add(s, s, t, c->q, n);
        if (zv_crypt_bn_is_zero(s, n))
            continue;
        /* The signature is r then s, each c->bytes wide. */
        zv_crypt_bn_to_bytes(sig, c->bytes, r, n);
        zv_crypt_bn_to_bytes(sig + c->bytes, c->bytes, s, n);
        *sig_len = 2 * c->bytes;
        st = ZV_CRYPT_OK;
        break;
    }
    /* Reached on every path out of the loop, so no nonce or intermediate value survives the call. */
    zv_crypt_wipe(e, sizeof(e));
    zv_crypt_wipe(nonce, sizeof(nonce));
    zv_crypt_wipe(x, sizeof(x));
    zv_crypt_wipe(y, sizeof(y));
    zv_crypt_wipe(t, sizeof(t));
    zv_crypt_wipe(s, sizeof(s));
    zv_crypt_wipe(r, sizeof(r));
    return st;
}

zv_crypt_status zv_crypt_ec_verify(zv_crypt_ec_key *k, const uint8_t *digest, size_t digest_len,
                                   const uint8_t *sig, size_t sig_len)
{
    if (k == NULL || digest == NULL || sig == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (k->type != ZV_CRYPT_EC_KEY_TYPE_GOST)
        return ZV_CRYPT_E_UNSUPPORTED_ALG;
    /* The public point is needed for the check; a failure status is passed back as is. */
    zv_crypt_status st = zv_crypt_ec_ensure_public(k);
    if (st != ZV_CRYPT_OK)
        return st;

    const zv_crypt_curve *c = k->curve;
    const size_t n = c->words;
    if (digest_len != c->bytes || sig_len != 2 * c->bytes)
        return ZV_CRYPT_E_INVALID_LENGTH;

    uint64_t r[ZV_BN_MAX_WORDS] = {0}, s[ZV_BN_MAX_WORDS] = {0};
    zv_crypt_bn_from_bytes(r, n, sig, c->bytes);
    zv_crypt_bn_from_bytes(s, n, sig + c->bytes, c->bytes);
    /* Only r and s in 1..q-1 are accepted; anything else is rejected before any curve arithmetic. */
    if (zv_crypt_bn_is_zero(r, n) || zv_crypt_bn_is_zero(s, n) ||
        zv_crypt_bn_cmp(r, c->q, n) >= 0 || zv_crypt_bn_cmp(s, c->q, n) >= 0)
        return ZV_CRYPT_E_INVALID_SIGNATURE;

    uint64_t e[ZV_BN_MAX_WORDS] = {0}, v[ZV_BN_MAX_WORDS] = {0};
    uint64_t z1[ZV_BN_MAX_WORDS] = {0}, z2[ZV_BN_MAX_WORDS] = {0};
    zv_crypt_mont mq;

    zv_crypt_mont_init(&mq, c->q, n);
    zv_crypt_ec_digest_scalar(e, digest, c);
    /* A failed inverse of e is reported as ZV_CRYPT_E_FATAL, not as a bad signature. */
    if (!zv_crypt_bn_mod_inv(v, e, c->q, n))
        return ZV_CRYPT_E_FATAL;
    zv_crypt_mont_mod_mul(z1, s, v, &mq);
    zv_crypt_mont_mod_mul(z2, r, v, &mq);
    /* Negates r/e modulo q; zero stays zero, since q - 0 would leave the range. */
    if (!zv_crypt_bn_is_zero(z2, n))
        zv_crypt_bn_sub(z2, c->q, z2, n);

    /* P = z1 G + z2 Q; R = x_P mod q must be r. */
    int match = zv_crypt_point_mul2_x_is(r, z1, z2, k->qx, k->qy, c);
    /* A negative result means the point arithmetic failed, not a mismatch. */
    if (match < 0)
        return ZV_CRYPT_E_FATAL;
    return match ? ZV_CRYPT_OK : ZV_CRYPT_E_INVALID_SIGNATURE;
}
