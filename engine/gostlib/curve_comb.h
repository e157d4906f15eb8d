/* The precomputed multiples of G of a curve: for window i of w bits and
 * j = 1 .. 2^(w-1), the affine point j 2^(w i) G. Made once per process on
 * first use. Internal to the curve files. */
#ifndef ZV_GOSTLIB_CURVE_COMB_H
#define ZV_GOSTLIB_CURVE_COMB_H

#include "engine/gostlib/curve.h"

#ifdef __cplusplus
extern "C" {
#endif

struct zv_crypt_comb {
    unsigned width;  /* bits per window */
    size_t windows;  /* enough signed windows for q_bits bits and a carry */
    uint64_t *table; /* windows x 2^(width-1) entries of x then y, words each */
    int ready;       /* read and set atomically */
};

/* The record's table, made on first use; NULL when the curve has none. */
const zv_crypt_comb *zv_crypt_comb_get(const zv_crypt_curve *c);

/* Entry j (1 .. 2^(width-1)) of window i: x, then y at words further. */
static inline const uint64_t *zv_crypt_comb_entry(const zv_crypt_comb *comb, const zv_crypt_curve *c, size_t i,
                                                 unsigned j)
{
    return comb->table + ((i << (comb->width - 1)) + (j - 1)) * 2 * c->words;
}

/* Signed digits of k (masked to bits bits) in windows of w bits: each in
 * [-(2^(w-1) - 1), 2^(w-1)], k = sum digit_i 2^(w i). Constant-time. */
void zv_crypt_comb_recode(int32_t *digits, size_t windows, unsigned w, const uint64_t *k, size_t bits);

/* acc += k G for a public k below 2^q_bits, in variable time; 0 (nothing
 * done) when the curve has no table. */
int zv_crypt_comb_add_base(zv_crypt_point *acc, const uint64_t *k, const zv_crypt_curve *c);

#ifdef __cplusplus
}
#endif

#endif
