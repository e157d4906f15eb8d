/* Multiplication in GF(2^128) and GF(2^64) for MGM's tag. Internal. */
#ifndef ZV_GOSTLIB_MGM_INTERNAL_H
#define ZV_GOSTLIB_MGM_INTERNAL_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* out = a x b for n-byte big-endian polynomials (n = 8 or 16), modulo
 * x^64 + x^4 + x^3 + x + 1 or x^128 + x^7 + x^2 + x + 1. clmul selects the
 * processor's carry-less multiplication; both routines give the same result.
 * out may alias a or b. */
void zv_crypt_mgm_gf_mul(const uint8_t *a, const uint8_t *b, uint8_t *out, size_t n,
                         bool clmul);

#ifdef __cplusplus
}
#endif

#endif
