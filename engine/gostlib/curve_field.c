/* Field arithmetic modulo p: fixed-width products for 4- and 8-word primes
 * with the reduction by the form of p folded in, Montgomery reduction for a
 * p of no special form, and inversion by Fermat's little theorem. Every
 * function runs in time independent of the values. */
#include "engine/gostlib/curve_fe.h"

#include "engine/gostlib/ctx_internal.h"

#include <string.h>

#ifdef ZV_GOSTLIB_COUNT_OPS
uint64_t zv_crypt_ec_op_counters[ZV_OP_KINDS];
#endif

/* row (n + 1 words) = x b: the n products first, then one carry chain
 * joining each high half to the next low half. */
ZV_INLINE void mul_row(uint64_t *row, uint64_t x, const uint64_t *b, const size_t n)
{
    uint64_t lo[ZV_BN_MAX_WORDS], hi[ZV_BN_MAX_WORDS];
#pragma GCC unroll 8
    for (size_t j = 0; j < n; j++) {
        zv_u128 p = (zv_u128)x * b[j];
        lo[j] = (uint64_t)p;
        hi[j] = (uint64_t)(p >> 64);
    }
    unsigned char c = 0;
    row[0] = lo[0];
#pragma GCC unroll 8
    for (size_t j = 1; j < n; j++)
        c = addc(c, lo[j], hi[j - 1], &row[j]);
    row[n] = hi[n - 1] + c;
}

/* r (2n words) = a b, row by row. */
ZV_INLINE void mul_wide(uint64_t *r, const uint64_t *a, const uint64_t *b, const size_t n)
{
    uint64_t row[ZV_BN_MAX_WORDS + 1];
    mul_row(r, a[0], b, n);
#pragma GCC unroll 8
    for (size_t i = 1; i < n; i++) {
        mul_row(row, a[i], b, n);
        unsigned char c = 0;
#pragma GCC unroll 8
        for (size_t j = 0; j < n; j++)
            c = addc(c, r[i + j], row[j], &r[i + j]);
        r[i + n] = row[n] + c;
    }
}

/* r (2n words) = a^2: the cross products once, doubled, then the squares. */
ZV_INLINE void sqr_wide(uint64_t *r, const uint64_t *a, const size_t n)
{
    uint64_t row[ZV_BN_MAX_WORDS + 1];
    /* Cross products a[i] a[j], j > i, at words i + j. */
    mul_row(r + 1, a[0], a + 1, n - 1);
#pragma GCC unroll 8
    for (size_t i = 1; i + 1 < n; i++) {
        mul_row(row, a[i], a + i + 1, n - 1 - i);
        unsigned char c = 0;
#pragma GCC unroll 8
        for (size_t j = 0; j + 1 < n - i; j++)
            c = addc(c, r[2 * i + 1 + j], row[j], &r[2 * i + 1 + j]);
        r[i + n] = row[n - 1 - i] + c;
    }
    r[2 * n - 1] = 0;
#pragma GCC unroll 16
    for (size_t i = 2 * n - 1; i > 1; i--)
        r[i] = (r[i] << 1) | (r[i - 1] >> 63);
    r[1] <<= 1;
    unsigned char c = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++) {
        zv_u128 sq = (zv_u128)a[i] * a[i];
        c = addc(c, i == 0 ? 0 : r[2 * i], (uint64_t)sq, &r[2 * i]);
        c = addc(c, r[2 * i + 1], (uint64_t)(sq >> 64), &r[2 * i + 1]);
    }
}

/* p = 2^(64n) - k: T = H 2^(64n) + L = L + k H, folded twice, then p taken
 * off once if the result reaches it. */
ZV_INLINE void reduce_minus(uint64_t *r, const uint64_t *t, uint64_t k, const size_t n)
{
    uint64_t kh[ZV_BN_MAX_WORDS + 1], x[ZV_BN_MAX_WORDS], y[ZV_BN_MAX_WORDS];
    unsigned char c = 0;
    /* L + k H: the word above n is at most k. */
    mul_row(kh, k, t + n, n);
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        c = addc(c, t[i], kh[i], &x[i]);
    const uint64_t top = kh[n] + c;
    /* k times the top word is small; a carry out of adding it leaves a low
     * part below 2^20, so adding k back cannot carry again. */
    c = addc(0, x[0], top * k, &x[0]);
#pragma GCC unroll 8
    for (size_t i = 1; i < n; i++)
        c = addc(c, x[i], 0, &x[i]);
    c = addc(0, x[0], k & ((uint64_t)0 - c), &x[0]);
#pragma GCC unroll 8
    for (size_t i = 1; i < n; i++)
        c = addc(c, x[i], 0, &x[i]);
    /* x >= p exactly when x + k carries out. */
    c = addc(0, x[0], k, &y[0]);
#pragma GCC unroll 8
    for (size_t i = 1; i < n; i++)
        c = addc(c, x[i], 0, &y[i]);
    fe_select_n(r, y, x, (uint64_t)0 - (uint64_t)c, n);
}

/* p = 2^(64n - 1) + k, worked modulo 2p = 2^(64n) + 2k: T = H 2^(64n) + L
 * = L - 2k H. With 2k H = M_hi 2^(64n) + M_lo and D = L - M_lo (borrow b),
 * T = D + 2k (b + M_hi); a carry out of that is worth -2k, i.e. p - 2k more. */
ZV_INLINE void reduce_plus(uint64_t *r, const uint64_t *t, const uint64_t *p, uint64_t k, const size_t n)
{
    const uint64_t k2 = 2 * k;
    uint64_t m[ZV_BN_MAX_WORDS + 1], d[ZV_BN_MAX_WORDS], e[ZV_BN_MAX_WORDS];
    mul_row(m, k2, t + n, n);
    unsigned char c = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        c = subb(c, t[i], m[i], &d[i]);
    c = addc(0, d[0], (c + m[n]) * k2, &d[0]);
#pragma GCC unroll 8
    for (size_t i = 1; i < n; i++)
        c = addc(c, d[i], 0, &d[i]);
    /* After a carry d is below 2^26: adding p - 2k = 2^(64n-1) - k stays below 2p. */
    const uint64_t carried = (uint64_t)0 - (uint64_t)c;
    c = addc(0, d[0], ((uint64_t)0 - k) & carried, &d[0]);
#pragma GCC unroll 8
    for (size_t i = 1; i + 1 < n; i++)
        c = addc(c, d[i], carried, &d[i]);
    addc(c, d[n - 1], (((uint64_t)1 << 63) - 1) & carried, &d[n - 1]);
    /* d < 2p: take p off once if it fits. */
    c = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        c = subb(c, d[i], p[i], &e[i]);
    fe_select_n(r, e, d, (uint64_t)0 - (uint64_t)(c ^ 1), n);
}

#define FIXED_WIDTH_PRODUCTS(form, n, reduce_call)                                                      \
    void zv_crypt_fmul_##form##n(uint64_t *r, const uint64_t *a, const uint64_t *b,                    \
                                 const zv_crypt_curve *c)                                              \
    {                                                                                                  \
        uint64_t t[2 * (n)];                                                                           \
        mul_wide(t, a, b, (n));                                                                        \
        reduce_call;                                                                                   \
    }                                                                                                  \
    void zv_crypt_fsqr_##form##n(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c)              \
    {                                                                                                  \
        uint64_t t[2 * (n)];                                                                           \
        sqr_wide(t, a, (n));                                                                           \
        reduce_call;                                                                                   \
    }

FIXED_WIDTH_PRODUCTS(minus, 4, reduce_minus(r, t, (uint64_t)0 - c->p[0], 4))
FIXED_WIDTH_PRODUCTS(minus, 8, reduce_minus(r, t, (uint64_t)0 - c->p[0], 8))
FIXED_WIDTH_PRODUCTS(plus, 4, reduce_plus(r, t, c->p, c->p[0], 4))
FIXED_WIDTH_PRODUCTS(plus, 8, reduce_plus(r, t, c->p, c->p[0], 8))

void zv_crypt_reduce_pseudo_minus(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c)
{
    if (c->words == 4)
        reduce_minus(r, t, (uint64_t)0 - c->p[0], 4);
    else
        reduce_minus(r, t, (uint64_t)0 - c->p[0], 8);
}

void zv_crypt_reduce_pseudo_plus(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c)
{
    if (c->words == 4)
        reduce_plus(r, t, c->p, c->p[0], 4);
    else
        reduce_plus(r, t, c->p, c->p[0], 8);
}

/* Long division: for curve records made without Montgomery constants. */
void zv_crypt_reduce_generic(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c)
{
    zv_crypt_bn_mod(r, t, 2 * c->words, c->p, c->words);
}

void zv_crypt_reduce_mont(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c)
{
    zv_crypt_mont_reduce(r, t, 2 * c->words, c->field_mont);
}

void zv_crypt_fmul_mont(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c)
{
    zv_crypt_mont_mod_mul(r, a, b, c->field_mont);
}

void zv_crypt_fsqr_mont(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c)
{
    zv_crypt_mont_mod_mul(r, a, a, c->field_mont);
}

void zv_crypt_fe_mul_any(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c)
{
    uint64_t t[2 * ZV_BN_MAX_WORDS];
    zv_crypt_bn_mul(t, a, b, c->words);
    c->reduce(r, t, c);
}

void zv_crypt_fe_sqr_any(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c)
{
    uint64_t t[2 * ZV_BN_MAX_WORDS];
    zv_crypt_bn_sqr(t, a, c->words);
    c->reduce(r, t, c);
}

void zv_crypt_fe_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c)
{
    fe_mul(r, a, b, c);
}

void zv_crypt_fe_sqr(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c)
{
    fe_sqr(r, a, c);
}

void zv_crypt_fe_add(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c)
{
    if (c->words == 4)
        fe_add_n(r, a, b, c->p, 4);
    else
        fe_add_n(r, a, b, c->p, 8);
}

void zv_crypt_fe_sub(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c)
{
    if (c->words == 4)
        fe_sub_n(r, a, b, c->p, 4);
    else
        fe_sub_n(r, a, b, c->p, 8);
}

/* a^(p-2) by 4-bit windows of the exponent, which is public; the sequence of
 * squarings and products depends on p alone. */
void zv_crypt_fe_inv(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c)
{
    const size_t n = c->words;
    uint64_t e[ZV_BN_MAX_WORDS] = {0}, two[ZV_BN_MAX_WORDS] = {2};
    uint64_t pow[16][ZV_BN_MAX_WORDS], acc[ZV_BN_MAX_WORDS];
    int started = 0;

    ZV_COUNT_OP(ZV_OP_FE_INV);
    zv_crypt_bn_sub(e, c->p, two, n);
    memcpy(pow[1], a, n * sizeof(uint64_t));
    fe_sqr(pow[2], a, c);
    for (int i = 3; i < 16; i++)
        fe_mul(pow[i], pow[i - 1], a, c);
    memset(acc, 0, sizeof(acc));
    for (size_t bit = 64 * n; bit >= 4; bit -= 4) {
        unsigned digit = (unsigned)(e[(bit - 4) / 64] >> ((bit - 4) % 64)) & 15u;
        if (started) {
            for (int s = 0; s < 4; s++)
                fe_sqr(acc, acc, c);
            if (digit != 0)
                fe_mul(acc, acc, pow[digit], c);
        } else if (digit != 0) {
            memcpy(acc, pow[digit], n * sizeof(uint64_t));
            started = 1;
        }
    }
    memcpy(r, acc, n * sizeof(uint64_t));
    zv_crypt_wipe(pow, sizeof(pow));
    zv_crypt_wipe(acc, sizeof(acc));
}
