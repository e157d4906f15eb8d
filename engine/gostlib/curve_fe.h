/* Field element helpers that the point formulas inline: modular addition,
 * subtraction and selection with a word count the compiler knows, and the
 * calls of the curve's product functions. All constant-time in the values.
 * Internal to the curve files. */
#ifndef ZV_GOSTLIB_CURVE_FE_H
#define ZV_GOSTLIB_CURVE_FE_H

#include "engine/gostlib/curve.h"

#include "engine/gostlib/ec_op_count.h"

#define ZV_INLINE static inline __attribute__((always_inline))

__extension__ typedef unsigned __int128 zv_u128;

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

/* One step of a carry chain: *out = a + b + carry, the carry out returned
 * (add and subtract with carry on x86-64). */
ZV_INLINE unsigned char addc(unsigned char carry, uint64_t a, uint64_t b, uint64_t *out)
{
#if defined(__x86_64__)
    unsigned long long sum;
    carry = _addcarry_u64(carry, a, b, &sum);
    *out = sum;
    return carry;
#else
    zv_u128 sum = (zv_u128)a + b + carry;
    *out = (uint64_t)sum;
    return (unsigned char)(sum >> 64);
#endif
}

ZV_INLINE unsigned char subb(unsigned char borrow, uint64_t a, uint64_t b, uint64_t *out)
{
#if defined(__x86_64__)
    unsigned long long diff;
    borrow = _subborrow_u64(borrow, a, b, &diff);
    *out = diff;
    return borrow;
#else
    zv_u128 diff = (zv_u128)a - b - borrow;
    *out = (uint64_t)diff;
    return (unsigned char)((diff >> 64) & 1);
#endif
}

/* r = a + b mod p for a, b < p. */
ZV_INLINE void fe_add_n(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *p, const size_t n)
{
    uint64_t sum[ZV_BN_MAX_WORDS], diff[ZV_BN_MAX_WORDS];
    unsigned char c = 0, borrow = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        c = addc(c, a[i], b[i], &sum[i]);
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        borrow = subb(borrow, sum[i], p[i], &diff[i]);
    const uint64_t take = (uint64_t)0 - (uint64_t)(c | (borrow ^ 1));
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        r[i] = (diff[i] & take) | (sum[i] & ~take);
    ZV_COUNT_OP(ZV_OP_FE_ADD);
}

/* r = a - b mod p for a, b < p. */
ZV_INLINE void fe_sub_n(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *p, const size_t n)
{
    uint64_t diff[ZV_BN_MAX_WORDS];
    unsigned char borrow = 0, c = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        borrow = subb(borrow, a[i], b[i], &diff[i]);
    const uint64_t back = (uint64_t)0 - (uint64_t)borrow;
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        c = addc(c, diff[i], p[i] & back, &r[i]);
    ZV_COUNT_OP(ZV_OP_FE_ADD);
}

/* r = -a mod p. */
ZV_INLINE void fe_neg_n(uint64_t *r, const uint64_t *a, const uint64_t *p, const size_t n)
{
    static const uint64_t zero[ZV_BN_MAX_WORDS];
    fe_sub_n(r, zero, a, p, n);
}

/* r = mask ? a : b. */
ZV_INLINE void fe_select_n(uint64_t *r, const uint64_t *a, const uint64_t *b, uint64_t mask, const size_t n)
{
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        r[i] = (a[i] & mask) | (b[i] & ~mask);
}

ZV_INLINE uint64_t fe_zero_mask_n(const uint64_t *a, const size_t n)
{
    uint64_t acc = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < n; i++)
        acc |= a[i];
    return ~zv_crypt_ct_nonzero_mask(acc);
}

ZV_INLINE void fe_copy_n(uint64_t *r, const uint64_t *a, const size_t n)
{
    for (size_t i = 0; i < n; i++)
        r[i] = a[i];
}

/* Products through the curve's functions (schoolbook and reduce when the
 * record has none). */
void zv_crypt_fe_mul_any(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c);
void zv_crypt_fe_sqr_any(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c);

ZV_INLINE void fe_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c)
{
    ZV_COUNT_OP(ZV_OP_FE_MUL);
    if (c->mul != NULL)
        c->mul(r, a, b, c);
    else
        zv_crypt_fe_mul_any(r, a, b, c);
}

ZV_INLINE void fe_sqr(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c)
{
    ZV_COUNT_OP(ZV_OP_FE_SQR);
    if (c->sqr != NULL)
        c->sqr(r, a, c);
    else
        zv_crypt_fe_sqr_any(r, a, c);
}

#endif
