/* Field multiplication of MGM: a bit-by-bit routine and one built on the
 * processor's 64 x 64-bit carry-less product. */
#include "engine/gostlib/mgm_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MGM_HAVE_CLMUL 1
#endif

/* Reduction constants: the field polynomials without their top term. */
#define POLY128 UINT64_C(0x87)
#define POLY64 UINT64_C(0x1B)

/* Reads eight bytes as one big-endian word, byte 0 the most significant, so the result does not
   depend on host byte order; bytes 01 02 … 08 give 0x0102030405060708. */
static uint64_t load_be64(const uint8_t *p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; i++)
        v = v << 8 | p[i];
    return v;
}

/* Inverse of load_be64: the low byte of v goes to p[7], the high byte to p[0]. */
static void store_be64(uint8_t *p, uint64_t v)
{
    for (int i = 7; i >= 0; i--) {
        p[i] = (uint8_t)v;
        v >>= 8;
    }
}

/* Shift and conditional XOR, most significant bit of b first. */
static void mul128_bits(uint64_t a1, uint64_t a0, uint64_t b1, uint64_t b0, uint64_t *r1,
                        uint64_t *r0)
{
    /* Horner's rule over the bits of b, highest first: each step multiplies z by x, shifting left
       and folding the bit pushed out of bit 127 back in as POLY128, then adds a if the bit is set.
       The masks 0 - carry and 0 - bit are all ones or all zeros, so no branch depends on the data. */
    uint64_t z1 = 0, z0 = 0;
    for (int i = 127; i >= 0; i--) {
        const uint64_t carry = z1 >> 63;
        z1 = z1 << 1 | z0 >> 63;
        z0 = (z0 << 1) ^ (POLY128 & (0 - carry));
        /* Bit i of the 128-bit value b1:b0, taken from b1 for i from 64 to 127. */
        const uint64_t bit = (i >= 64 ? b1 >> (i - 64) : b0 >> i) & 1;
        z1 ^= a1 & (0 - bit);
        z0 ^= a0 & (0 - bit);
    }
    *r1 = z1;
    *r0 = z0;
}

/* The same shift-and-add as mul128_bits in the 64-bit field, folding the top bit with POLY64. */
static uint64_t mul64_bits(uint64_t a, uint64_t b)
{
    uint64_t z = 0;
    for (int i = 63; i >= 0; i--) {
        const uint64_t carry = z >> 63;
        z = (z << 1) ^ (POLY64 & (0 - carry));
        z ^= a & (0 - ((b >> i) & 1));
    }
    return z;
}

#ifdef MGM_HAVE_CLMUL
/* The target attribute allows the carry-less instruction in this function alone; it must be
   reached only when the caller's clmul flag says the processor has it. */
__attribute__((target("pclmul,sse2"))) static void clmul64(uint64_t a, uint64_t b,
                                                           uint64_t *hi, uint64_t *lo)
{
    /* Immediate 0x00 multiplies the low 64-bit halves of the two registers, giving the full
       128-bit carry-less product. */
    const __m128i r = _mm_clmulepi64_si128(_mm_set_epi64x(0, (long long)a),
                                           _mm_set_epi64x(0, (long long)b), 0x00);
    uint64_t out[2];
    _mm_storeu_si128((__m128i *)out, r);
    *lo = out[0];
    *hi = out[1];
}

/* Four products, then the 256-bit result folded twice by x^128 = 0x87. */
static void mul128_clmul(uint64_t a1, uint64_t a0, uint64_t b1, uint64_t b0, uint64_t *r1,
                         uint64_t *r0)
{
    /* Schoolbook product of (a1·x^64 + a0)(b1·x^64 + b0): a1·b1 fills p3:p2, a0·b0 fills p1:p0,
       and both cross products land in p2:p1. */
    uint64_t hh_hi, hh_lo, ll_hi, ll_lo, m1_hi, m1_lo, m2_hi, m2_lo;
    clmul64(a1, b1, &hh_hi, &hh_lo);
    clmul64(a0, b0, &ll_hi, &ll_lo);
    clmul64(a1, b0, &m1_hi, &m1_lo);
    clmul64(a0, b1, &m2_hi, &m2_lo);
    /* Product = p3:p2:p1:p0, 64-bit words, most significant first. */
    const uint64_t p3 = hh_hi;
    const uint64_t p2 = hh_lo ^ m1_hi ^ m2_hi;
    uint64_t p1 = ll_hi ^ m1_lo ^ m2_lo;
    uint64_t p0 = ll_lo;
    uint64_t t_hi, t_lo;
    /* p2 has weight x^128, which is congruent to 0x87, so p2·0x87 (at most 71 bits) is added at
       p1:p0. p3 has weight x^192 ≡ 0x87·x^64, so its product lands in p2:p1; its high word t_hi
       has weight x^128 again and is folded once more into p0. */
    clmul64(p2, POLY128, &t_hi, &t_lo);
    p0 ^= t_lo;
    p1 ^= t_hi;
    clmul64(p3, POLY128, &t_hi, &t_lo);
    p1 ^= t_lo;
    uint64_t u_hi, u_lo;
    clmul64(t_hi, POLY128, &u_hi, &u_lo); /* t_hi has at most 7 bits */
    p0 ^= u_lo;
    *r1 = p1;
    *r0 = p0;
}

/* hi·x^64 ≡ hi·0x1B; that product spills at most 4 bits above bit 63, which are folded once more,
   and their product fits the low word, so u_hi is zero. */
static uint64_t mul64_clmul(uint64_t a, uint64_t b)
{
    uint64_t hi, lo, t_hi, t_lo, u_hi, u_lo;
    clmul64(a, b, &hi, &lo);
    clmul64(hi, POLY64, &t_hi, &t_lo);
    clmul64(t_hi, POLY64, &u_hi, &u_lo); /* t_hi has at most 4 bits */
    return lo ^ t_lo ^ u_lo;
}
#endif

/* n == 8 selects the 64-bit field, and any other n is treated as 16. Both inputs are loaded into
   locals before out is written, which is why out may alias a or b. */
void zv_crypt_mgm_gf_mul(const uint8_t *a, const uint8_t *b, uint8_t *out, size_t n,
                         bool clmul)
{
#ifndef MGM_HAVE_CLMUL
    /* Without the instruction, a true flag is ignored and the bit-by-bit routine runs. */
    clmul = false;
#endif
    if (n == 8) {
        const uint64_t x = load_be64(a), y = load_be64(b);
        uint64_t r;
#ifdef MGM_HAVE_CLMUL
        if (clmul)
            r = mul64_clmul(x, y);
        else
#endif
            r = mul64_bits(x, y);
        store_be64(out, r);
        return;
    }
    const uint64_t a1 = load_be64(a), a0 = load_be64(a + 8);
    const uint64_t b1 = load_be64(b), b0 = load_be64(b + 8);
    uint64_t r1, r0;
#ifdef MGM_HAVE_CLMUL
    if (clmul)
        mul128_clmul(a1, a0, b1, b0, &r1, &r0);
    else
#endif
        mul128_bits(a1, a0, b1, b0, &r1, &r0);
    store_be64(out, r1);
    store_be64(out + 8, r0);
}
