/* Fixed-size unsigned big numbers: arrays of 64-bit words, least significant
 * first, at most 8 words for field and scalar values (16 for products). */
#ifndef ZV_GOSTLIB_BN_H
#define ZV_GOSTLIB_BN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_BN_MAX_WORDS 8

int zv_crypt_bn_is_zero(const uint64_t *a, size_t n);
/* -1, 0 or 1 as a is below, equal to or above b. */
int zv_crypt_bn_cmp(const uint64_t *a, const uint64_t *b, size_t n);
/* Bit i of a (0 = least significant). */
unsigned zv_crypt_bn_bit(const uint64_t *a, size_t i);
/* Number of significant bits of a, 0 for zero. */
size_t zv_crypt_bn_bits(const uint64_t *a, size_t n);

/* r = a + b, returns the carry; r may alias a or b. */
uint64_t zv_crypt_bn_add(uint64_t *r, const uint64_t *a, const uint64_t *b, size_t n);
/* r = a - b, returns the borrow; r may alias a or b. */
uint64_t zv_crypt_bn_sub(uint64_t *r, const uint64_t *a, const uint64_t *b, size_t n);
/* r (n + 1 words) = a (n words) * w; r must not alias a. */
void zv_crypt_bn_mul_word(uint64_t *r, const uint64_t *a, uint64_t w, size_t n);

/* r (2n words) = a * b and r = a^2; r must not alias the operands. */
void zv_crypt_bn_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, size_t n);
void zv_crypt_bn_sqr(uint64_t *r, const uint64_t *a, size_t n);

/* r (mn words) = t (tn words) mod m (mn words, nonzero, at most 8 words,
 * tn at most 2 * 8 + 1), by long division. */
void zv_crypt_bn_mod(uint64_t *r, const uint64_t *t, size_t tn, const uint64_t *m, size_t mn);

/* Modular addition and subtraction of reduced operands (a, b < m), in
 * constant time. */
void zv_crypt_bn_mod_add(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                         size_t n);
void zv_crypt_bn_mod_sub(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                         size_t n);
/* r = a * b mod m for reduced operands, by long division. */
void zv_crypt_bn_mod_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                         size_t n);
/* r = a^-1 mod m for odd m and 0 < a < m; returns 0 when a is not invertible. */
int zv_crypt_bn_mod_inv(uint64_t *r, const uint64_t *a, const uint64_t *m, size_t n);

/* Constant-time helpers: a mask is all ones or all zeros, and nothing
 * branches on the values. */
static inline uint64_t zv_crypt_ct_nonzero_mask(uint64_t x)
{
    return (uint64_t)0 - ((x | ((uint64_t)0 - x)) >> 63);
}
/* All ones when a (n words) is zero. */
uint64_t zv_crypt_bn_zero_mask(const uint64_t *a, size_t n);
/* All ones when a equals b. */
uint64_t zv_crypt_bn_equal_mask(const uint64_t *a, const uint64_t *b, size_t n);
/* r = mask ? a : b; r may alias either. */
void zv_crypt_bn_select(uint64_t *r, const uint64_t *a, const uint64_t *b, uint64_t mask, size_t n);

/* Montgomery arithmetic modulo an odd m of n words, R = 2^(64 n); every
 * call is constant-time in the values. */
typedef struct zv_crypt_mont {
    uint64_t m[ZV_BN_MAX_WORDS];
    uint64_t rr[ZV_BN_MAX_WORDS]; /* R^2 mod m */
    uint64_t n0;                  /* -m^-1 mod 2^64 */
    size_t n;
} zv_crypt_mont;

/* Fills mt for the odd modulus m (public). */
void zv_crypt_mont_init(zv_crypt_mont *mt, const uint64_t *m, size_t n);
/* r = t R^-1 mod m for t (2n words) below m R. */
void zv_crypt_mont_redc(uint64_t *r, const uint64_t *t, const zv_crypt_mont *mt);
/* r = t mod m for t of tn words (tn at most 2n) below m R. */
void zv_crypt_mont_reduce(uint64_t *r, const uint64_t *t, size_t tn, const zv_crypt_mont *mt);
/* r = a b mod m for a below m and any b of n words. */
void zv_crypt_mont_mod_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_mont *mt);

/* Little-endian byte strings to and from words; missing bytes are zeros and
 * extra words are dropped when writing. */
void zv_crypt_bn_from_bytes(uint64_t *r, size_t n, const uint8_t *in, size_t len);
void zv_crypt_bn_to_bytes(uint8_t *out, size_t len, const uint64_t *a, size_t n);

#ifdef __cplusplus
}
#endif

#endif
