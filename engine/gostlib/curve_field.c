#include "engine/gostlib/curve.h"

#include "engine/gostlib/ctx_internal.h"

#include <string.h>

__extension__ typedef unsigned __int128 zv_u128;

/* p = 2^k - c with k = 64 words: T = H 2^k + L = L + c H, folded until no
 * carry word remains, then one conditional subtraction. */
void zv_crypt_reduce_pseudo_minus(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c)
{
    const size_t n = c->words;
    const uint64_t cc = (uint64_t)0 - c->p[0];
    uint64_t acc[ZV_BN_MAX_WORDS + 1];

    zv_crypt_bn_mul_word(acc, t + n, cc, n);
    acc[n] += zv_crypt_bn_add(acc, acc, t, n);
    while (acc[n] != 0) {
        zv_u128 fold = (zv_u128)acc[n] * cc;
        acc[n] = 0;
        for (size_t i = 0; i <= n && fold != 0; i++) {
            fold += acc[i];
            acc[i] = (uint64_t)fold;
            fold >>= 64;
        }
    }
    if (zv_crypt_bn_cmp(acc, c->p, n) >= 0)
        zv_crypt_bn_sub(acc, acc, c->p, n);
    memcpy(r, acc, n * sizeof(uint64_t));
    zv_crypt_wipe(acc, sizeof(acc));
}

/* p = 2^k + c with k = 64 words - 1: T = H 2^k + L = L - c H. c H is split
 * once more as H' 2^k + L', so the result is L + c H' - L', corrected into
 * [0, p). */
void zv_crypt_reduce_pseudo_plus(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c)
{
    const size_t n = c->words;
    const uint64_t cc = c->p[0];
    uint64_t low[ZV_BN_MAX_WORDS], high[ZV_BN_MAX_WORDS + 1], m[ZV_BN_MAX_WORDS + 2];

    memcpy(low, t, n * sizeof(uint64_t));
    low[n - 1] &= ~((uint64_t)1 << 63);
    for (size_t i = 0; i <= n; i++)
        high[i] = (t[n - 1 + i] >> 63) | (i < n ? t[n + i] << 1 : 0);

    zv_crypt_bn_mul_word(m, high, cc, n + 1);
    uint64_t high2 = (m[n - 1] >> 63) | (m[n] << 1);
    m[n - 1] &= ~((uint64_t)1 << 63);

    /* low + c H' stays below 2^(k+1): no carry out of n words. */
    zv_u128 add = (zv_u128)high2 * cc;
    for (size_t i = 0; i < n && add != 0; i++) {
        add += low[i];
        low[i] = (uint64_t)add;
        add >>= 64;
    }
    if (zv_crypt_bn_cmp(low, m, n) >= 0) {
        zv_crypt_bn_sub(low, low, m, n);
    } else {
        uint64_t tmp[ZV_BN_MAX_WORDS];
        zv_crypt_bn_sub(tmp, c->p, m, n);
        zv_crypt_bn_add(low, tmp, low, n);
        zv_crypt_wipe(tmp, sizeof(tmp));
    }
    if (zv_crypt_bn_cmp(low, c->p, n) >= 0)
        zv_crypt_bn_sub(low, low, c->p, n);
    memcpy(r, low, n * sizeof(uint64_t));
    zv_crypt_wipe(low, sizeof(low));
    zv_crypt_wipe(high, sizeof(high));
    zv_crypt_wipe(m, sizeof(m));
}

void zv_crypt_reduce_generic(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c)
{
    zv_crypt_bn_mod(r, t, 2 * c->words, c->p, c->words);
}

void zv_crypt_fe_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c)
{
    uint64_t t[2 * ZV_BN_MAX_WORDS];
    zv_crypt_bn_mul(t, a, b, c->words);
    c->reduce(r, t, c);
}

void zv_crypt_fe_sqr(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c)
{
    uint64_t t[2 * ZV_BN_MAX_WORDS];
    zv_crypt_bn_sqr(t, a, c->words);
    c->reduce(r, t, c);
}

void zv_crypt_fe_add(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c)
{
    zv_crypt_bn_mod_add(r, a, b, c->p, c->words);
}

void zv_crypt_fe_sub(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c)
{
    zv_crypt_bn_mod_sub(r, a, b, c->p, c->words);
}
