/* Montgomery reduction and the constant-time modular products built on it:
 * scalars modulo the group order, and the field of a curve whose prime has
 * no special form. */
#include "engine/gostlib/bn.h"

#include "engine/gostlib/ctx_internal.h"

#include <string.h>

__extension__ typedef unsigned __int128 zv_u128;

void zv_crypt_mont_init(zv_crypt_mont *mt, const uint64_t *m, size_t n)
{
    memset(mt, 0, sizeof(*mt));
    memcpy(mt->m, m, n * sizeof(uint64_t));
    mt->n = n;
    /* Newton's iteration doubles the correct low bits of m^-1 each step;
     * m0 itself is right to three bits. */
    uint64_t inv = m[0];
    for (int i = 0; i < 5; i++)
        inv *= 2 - m[0] * inv;
    mt->n0 = (uint64_t)0 - inv;
    uint64_t r2[2 * ZV_BN_MAX_WORDS + 1] = {0};
    r2[2 * n] = 1;
    zv_crypt_bn_mod(mt->rr, r2, 2 * n + 1, m, n);
}

void zv_crypt_mont_redc(uint64_t *r, const uint64_t *t, const zv_crypt_mont *mt)
{
    const size_t n = mt->n;
    uint64_t w[2 * ZV_BN_MAX_WORDS], diff[ZV_BN_MAX_WORDS];
    uint64_t top = 0;

    memcpy(w, t, 2 * n * sizeof(uint64_t));
    for (size_t i = 0; i < n; i++) {
        uint64_t u = w[i] * mt->n0;
        uint64_t carry = 0;
        for (size_t j = 0; j < n; j++) {
            zv_u128 p = (zv_u128)u * mt->m[j] + w[i + j] + carry;
            w[i + j] = (uint64_t)p;
            carry = (uint64_t)(p >> 64);
        }
        /* What carries past word i + n waits in top for the next step. */
        zv_u128 s = (zv_u128)w[i + n] + carry + top;
        w[i + n] = (uint64_t)s;
        top = (uint64_t)(s >> 64);
    }
    /* The value top 2^(64n) + w[n..] is below 2m: one subtraction at most. */
    uint64_t borrow = zv_crypt_bn_sub(diff, w + n, mt->m, n);
    zv_crypt_bn_select(r, diff, w + n, (uint64_t)0 - (top | (borrow ^ 1)), n);
    zv_crypt_wipe(w, sizeof(w));
    zv_crypt_wipe(diff, sizeof(diff));
}

/* r = a b R^-1 mod m for a b below m R. */
static void mont_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_mont *mt)
{
    uint64_t t[2 * ZV_BN_MAX_WORDS];
    zv_crypt_bn_mul(t, a, b, mt->n);
    zv_crypt_mont_redc(r, t, mt);
    zv_crypt_wipe(t, sizeof(t));
}

void zv_crypt_mont_reduce(uint64_t *r, const uint64_t *t, size_t tn, const zv_crypt_mont *mt)
{
    uint64_t w[2 * ZV_BN_MAX_WORDS] = {0}, u[ZV_BN_MAX_WORDS];
    memcpy(w, t, tn * sizeof(uint64_t));
    /* (t R^-1) R^2 R^-1 = t */
    zv_crypt_mont_redc(u, w, mt);
    mont_mul(r, u, mt->rr, mt);
    zv_crypt_wipe(w, sizeof(w));
    zv_crypt_wipe(u, sizeof(u));
}

void zv_crypt_mont_mod_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_mont *mt)
{
    uint64_t u[ZV_BN_MAX_WORDS];
    mont_mul(u, a, b, mt);
    mont_mul(r, u, mt->rr, mt);
    zv_crypt_wipe(u, sizeof(u));
}
