/* Curve records of the standard GOST curves, field arithmetic modulo p and
 * point arithmetic in Jacobian coordinates. Internal to the library. */
#ifndef ZV_GOSTLIB_CURVE_H
#define ZV_GOSTLIB_CURVE_H

#include <stddef.h>
#include <stdint.h>

#include "engine/gostlib/bn.h"

#ifdef __cplusplus
extern "C" {
#endif

/* (X, Y, Z) with affine x = X / Z^2, y = Y / Z^3; Z = 0 is the point at infinity. */
typedef struct zv_crypt_point {
    uint64_t x[ZV_BN_MAX_WORDS];
    uint64_t y[ZV_BN_MAX_WORDS];
    uint64_t z[ZV_BN_MAX_WORDS];
} zv_crypt_point;

typedef struct zv_crypt_curve zv_crypt_curve;

/* r (words) = t (2 * words) mod p. */
typedef void (*zv_crypt_reduce_fn)(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c);
typedef void (*zv_crypt_double_fn)(zv_crypt_point *r, const zv_crypt_point *p,
                                   const zv_crypt_curve *c);
/* r (words) = a b mod p and a^2 mod p. */
typedef void (*zv_crypt_fmul_fn)(uint64_t *r, const uint64_t *a, const uint64_t *b,
                                 const zv_crypt_curve *c);
typedef void (*zv_crypt_fsqr_fn)(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c);

/* The precomputed multiples of G of one curve, made on first use. */
typedef struct zv_crypt_comb zv_crypt_comb;

struct zv_crypt_curve {
    uint64_t a[ZV_BN_MAX_WORDS];
    uint64_t b[ZV_BN_MAX_WORDS];
    uint64_t p[ZV_BN_MAX_WORDS];
    uint64_t q[ZV_BN_MAX_WORDS];
    size_t bytes;
    size_t words;
    size_t q_bits;     /* iterations of the ladder */
    unsigned cofactor;
    zv_crypt_reduce_fn reduce;
    zv_crypt_double_fn dbl;
    uint64_t gx[ZV_BN_MAX_WORDS];
    uint64_t gy[ZV_BN_MAX_WORDS];
    /* Fixed-width products with the reduction folded in; NULL: the
     * schoolbook product and reduce. */
    zv_crypt_fmul_fn mul;
    zv_crypt_fsqr_fn sqr;
    const zv_crypt_mont *field_mont; /* a p of no special form: Montgomery reduction */
    zv_crypt_comb *comb;             /* multiples of G; NULL: G is multiplied like any point */
};

/* The record of a curve id, NULL when the id is unknown. */
const zv_crypt_curve *zv_crypt_curve_find(uint32_t curve_id);

/* Reductions: p = 2^(64 words) - c; p = 2^(64 words - 1) + c; any p. */
void zv_crypt_reduce_pseudo_minus(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c);
void zv_crypt_reduce_pseudo_plus(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c);
void zv_crypt_reduce_generic(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c);
void zv_crypt_reduce_mont(uint64_t *r, const uint64_t *t, const zv_crypt_curve *c);

/* The fixed-width products of the standard curves, by form of p and words. */
void zv_crypt_fmul_minus4(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c);
void zv_crypt_fsqr_minus4(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c);
void zv_crypt_fmul_minus8(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c);
void zv_crypt_fsqr_minus8(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c);
void zv_crypt_fmul_plus4(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c);
void zv_crypt_fsqr_plus4(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c);
void zv_crypt_fmul_plus8(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c);
void zv_crypt_fsqr_plus8(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c);
void zv_crypt_fmul_mont(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c);
void zv_crypt_fsqr_mont(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c);

/* Field operations on reduced operands; r may alias the operands. */
void zv_crypt_fe_mul(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c);
void zv_crypt_fe_sqr(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c);
void zv_crypt_fe_add(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c);
void zv_crypt_fe_sub(uint64_t *r, const uint64_t *a, const uint64_t *b, const zv_crypt_curve *c);
/* r = a^-1 = a^(p-2), in constant time; 0 gives 0. */
void zv_crypt_fe_inv(uint64_t *r, const uint64_t *a, const zv_crypt_curve *c);

/* Doubling for a = -3 and for any a. */
void zv_crypt_point_double_am3(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_curve *c);
void zv_crypt_point_double_general(zv_crypt_point *r, const zv_crypt_point *p,
                                   const zv_crypt_curve *c);
/* r = p + q, handling infinity, equal and opposite operands; r may alias. */
void zv_crypt_point_add(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_point *q,
                        const zv_crypt_curve *c);

void zv_crypt_point_set_infinity(zv_crypt_point *r);
void zv_crypt_point_from_affine(zv_crypt_point *r, const uint64_t *x, const uint64_t *y, const zv_crypt_curve *c);
/* r = p + q for secret points: infinity handled by selection; the operands
 * must not be equal unless at infinity. r may alias. */
void zv_crypt_point_add_ct(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_point *q,
                           const zv_crypt_curve *c);

/* Affine coordinates of p; 0 when p is at infinity. */
int zv_crypt_point_to_affine(uint64_t *x, uint64_t *y, const zv_crypt_point *p,
                             const zv_crypt_curve *c);
/* (x, y) = k * (px, py) by the Montgomery ladder over q_bits bits; 0 at infinity. */
int zv_crypt_point_mul(uint64_t *x, uint64_t *y, const uint64_t *k, const uint64_t *px,
                       const uint64_t *py, const zv_crypt_curve *c);
/* (x, y) = k * G with k below 2^q_bits, in constant time: through the
 * curve's precomputed multiples of G, or the ladder when it has none. The
 * same result as zv_crypt_point_mul over G. */
int zv_crypt_point_mul_base(uint64_t *x, uint64_t *y, const uint64_t *k, const zv_crypt_curve *c);
/* (x, y) = k1 * G + k2 * (qx, qy) for public scalars and points (variable
 * time); 0 at infinity. */
int zv_crypt_point_mul2(uint64_t *x, uint64_t *y, const uint64_t *k1, const uint64_t *k2,
                        const uint64_t *qx, const uint64_t *qy, const zv_crypt_curve *c);
/* Whether the x coordinate of k1 * G + k2 * Q reduced modulo q is r, without
 * going to affine coordinates (verification). */
int zv_crypt_point_mul2_x_is(const uint64_t *r, const uint64_t *k1, const uint64_t *k2, const uint64_t *qx,
                             const uint64_t *qy, const zv_crypt_curve *c);

/* x, y < p and y^2 = x^3 + a x + b. */
int zv_crypt_point_on_curve(const uint64_t *x, const uint64_t *y, const zv_crypt_curve *c);
/* On the curve and neither G nor -G: acceptable as a public key. */
int zv_crypt_point_valid(const uint64_t *x, const uint64_t *y, const zv_crypt_curve *c);

#ifdef __cplusplus
}
#endif

#endif
