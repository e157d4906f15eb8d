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

/* Modular addition and subtraction of reduced operands (a, b < m). */
void zv_crypt_bn_mod_add(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                         size_t n);
void zv_crypt_bn_mod_sub(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                         size_t n);
/* r = a * b mod m for reduced operands, by long division. */
void zv_crypt_bn_mod_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                         size_t n);
/* r = a^-1 mod m for odd m and 0 < a < m; returns 0 when a is not invertible. */
int zv_crypt_bn_mod_inv(uint64_t *r, const uint64_t *a, const uint64_t *m, size_t n);

/* Little-endian byte strings to and from words; missing bytes are zeros and
 * extra words are dropped when writing. */
void zv_crypt_bn_from_bytes(uint64_t *r, size_t n, const uint8_t *in, size_t len);
void zv_crypt_bn_to_bytes(uint8_t *out, size_t len, const uint64_t *a, size_t n);

#ifdef __cplusplus
}
#endif

#endif
