/* What Streebog's generic and AVX-512 compressions share. Internal to the
 * library. */
#ifndef ZV_GOSTLIB_STREEBOG_INTERNAL_H
#define ZV_GOSTLIB_STREEBOG_INTERNAL_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Iteration constants C_1..C_12, least significant word first. */
extern const uint64_t zv_crypt_streebog_c[12][8];

/* The linear map l as GF2P8AFFINEQB matrices: [k][b] takes byte k of an
 * input word to byte b of the output word. Filled with the lookup tables. */
extern uint64_t zv_crypt_streebog_affine[8][8];

/* h = g_N(h, m) with AVX-512 (VBMI for the substitution, GFNI for l);
 * usable only where zv_crypt_streebog_avx512_usable says so. */
bool zv_crypt_streebog_avx512_usable(void);
/* Fills the AVX-512 compression's tables; once, before its first use. */
void zv_crypt_streebog_avx512_prepare(void);
void zv_crypt_streebog_compress_avx512(uint64_t h[8], const uint64_t n[8], const uint64_t m[8]);

#ifdef __cplusplus
}
#endif

#endif
