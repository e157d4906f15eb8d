/* Point arithmetic in Jacobian coordinates: doubling, addition, the
 * constant-time Montgomery ladder for any point, affine conversion and the
 * curve equation. */
#include "engine/gostlib/curve_fe.h"

#include "engine/gostlib/ctx_internal.h"

#include <string.h>

void zv_crypt_point_set_infinity(zv_crypt_point *r)
{
    memset(r, 0, sizeof(*r));
    r->x[0] = 1;
    r->y[0] = 1;
}

void zv_crypt_point_from_affine(zv_crypt_point *r, const uint64_t *x, const uint64_t *y, const zv_crypt_curve *c)
{
    memset(r, 0, sizeof(*r));
    memcpy(r->x, x, c->words * sizeof(uint64_t));
    memcpy(r->y, y, c->words * sizeof(uint64_t));
    r->z[0] = 1;
}

/* a = -3: delta = Z^2, gamma = Y^2, beta = X gamma, alpha = 3 (X - delta)(X + delta);
 * X3 = alpha^2 - 8 beta, Z3 = (Y + Z)^2 - gamma - delta,
 * Y3 = alpha (4 beta - X3) - 8 gamma^2. Infinity (Z = 0) stays infinity. */
ZV_INLINE void double_am3(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_curve *c, const size_t n)
{
    uint64_t delta[ZV_BN_MAX_WORDS], gamma[ZV_BN_MAX_WORDS], beta[ZV_BN_MAX_WORDS];
    uint64_t alpha[ZV_BN_MAX_WORDS], t[ZV_BN_MAX_WORDS], u[ZV_BN_MAX_WORDS];
    const uint64_t *m = c->p;

    fe_sqr(delta, p->z, c);
    fe_sqr(gamma, p->y, c);
    fe_mul(beta, p->x, gamma, c);
    fe_sub_n(t, p->x, delta, m, n);
    fe_add_n(u, p->x, delta, m, n);
    fe_mul(t, t, u, c);
    fe_add_n(alpha, t, t, m, n);
    fe_add_n(alpha, alpha, t, m, n);
    fe_add_n(u, p->y, p->z, m, n);
    fe_sqr(u, u, c);
    fe_sub_n(u, u, gamma, m, n);
    fe_sub_n(r->z, u, delta, m, n);
    fe_add_n(beta, beta, beta, m, n);
    fe_add_n(beta, beta, beta, m, n); /* 4 beta */
    fe_sqr(t, alpha, c);
    fe_sub_n(t, t, beta, m, n);
    fe_sub_n(r->x, t, beta, m, n);
    fe_sub_n(t, beta, r->x, m, n);
    fe_mul(t, t, alpha, c);
    fe_sqr(gamma, gamma, c);
    fe_add_n(gamma, gamma, gamma, m, n);
    fe_add_n(gamma, gamma, gamma, m, n);
    fe_add_n(gamma, gamma, gamma, m, n);
    fe_sub_n(r->y, t, gamma, m, n);
}

/* Any a: M = 3 X^2 + a Z^4, S = 2 ((X + Y^2)^2 - X^2 - Y^4); X3 = M^2 - 2S,
 * Y3 = M (S - X3) - 8 Y^4, Z3 = (Y + Z)^2 - Y^2 - Z^2. */
ZV_INLINE void double_general(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_curve *c, const size_t n)
{
    uint64_t xx[ZV_BN_MAX_WORDS], yy[ZV_BN_MAX_WORDS], yyyy[ZV_BN_MAX_WORDS], zz[ZV_BN_MAX_WORDS];
    uint64_t s[ZV_BN_MAX_WORDS], mm[ZV_BN_MAX_WORDS], t[ZV_BN_MAX_WORDS];
    const uint64_t *m = c->p;

    fe_sqr(xx, p->x, c);
    fe_sqr(yy, p->y, c);
    fe_sqr(yyyy, yy, c);
    fe_sqr(zz, p->z, c);
    fe_add_n(s, p->x, yy, m, n);
    fe_sqr(s, s, c);
    fe_sub_n(s, s, xx, m, n);
    fe_sub_n(s, s, yyyy, m, n);
    fe_add_n(s, s, s, m, n);
    fe_sqr(t, zz, c);
    fe_mul(t, t, c->a, c);
    fe_add_n(mm, xx, xx, m, n);
    fe_add_n(mm, mm, xx, m, n);
    fe_add_n(mm, mm, t, m, n);
    fe_add_n(t, p->y, p->z, m, n);
    fe_sqr(t, t, c);
    fe_sub_n(t, t, yy, m, n);
    fe_sub_n(r->z, t, zz, m, n);
    fe_sqr(t, mm, c);
    fe_sub_n(t, t, s, m, n);
    fe_sub_n(r->x, t, s, m, n);
    fe_sub_n(t, s, r->x, m, n);
    fe_mul(t, t, mm, c);
    fe_add_n(yyyy, yyyy, yyyy, m, n);
    fe_add_n(yyyy, yyyy, yyyy, m, n);
    fe_add_n(yyyy, yyyy, yyyy, m, n);
    fe_sub_n(r->y, t, yyyy, m, n);
}

void zv_crypt_point_double_am3(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_curve *c)
{
    if (c->words == 4)
        double_am3(r, p, c, 4);
    else
        double_am3(r, p, c, 8);
}

void zv_crypt_point_double_general(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_curve *c)
{
    if (c->words == 4)
        double_general(r, p, c, 4);
    else
        double_general(r, p, c, 8);
}

/* U1 = X1 Z2^2, U2 = X2 Z1^2, S1 = Y1 Z2^3, S2 = Y2 Z1^3, H = U2 - U1,
 * I = (2H)^2, J = H I, R = 2 (S2 - S1), V = U1 I; X3 = R^2 - J - 2V,
 * Y3 = R (V - X3) - 2 S1 J, Z3 = ((Z1 + Z2)^2 - Z1^2 - Z2^2) H.
 * Opposite points give Z3 = 0; equal points and infinity are the caller's.
 * *h_zero and *r_zero report H = 0 and R = 0 as masks. */
ZV_INLINE void add_formula(zv_crypt_point *out, const zv_crypt_point *p, const zv_crypt_point *q,
                           const zv_crypt_curve *c, uint64_t *h_zero, uint64_t *r_zero, const size_t n)
{
    uint64_t z1z1[ZV_BN_MAX_WORDS], z2z2[ZV_BN_MAX_WORDS], u1[ZV_BN_MAX_WORDS], u2[ZV_BN_MAX_WORDS];
    uint64_t s1[ZV_BN_MAX_WORDS], s2[ZV_BN_MAX_WORDS], h[ZV_BN_MAX_WORDS], i[ZV_BN_MAX_WORDS];
    uint64_t j[ZV_BN_MAX_WORDS], rr[ZV_BN_MAX_WORDS], v[ZV_BN_MAX_WORDS], t[ZV_BN_MAX_WORDS];
    const uint64_t *m = c->p;

    fe_sqr(z1z1, p->z, c);
    fe_sqr(z2z2, q->z, c);
    fe_mul(u1, p->x, z2z2, c);
    fe_mul(u2, q->x, z1z1, c);
    fe_mul(s1, p->y, q->z, c);
    fe_mul(s1, s1, z2z2, c);
    fe_mul(s2, q->y, p->z, c);
    fe_mul(s2, s2, z1z1, c);
    fe_sub_n(h, u2, u1, m, n);
    fe_sub_n(rr, s2, s1, m, n);
    *h_zero = fe_zero_mask_n(h, n);
    *r_zero = fe_zero_mask_n(rr, n);
    fe_add_n(rr, rr, rr, m, n);
    fe_add_n(i, h, h, m, n);
    fe_sqr(i, i, c);
    fe_mul(j, h, i, c);
    fe_mul(v, u1, i, c);
    fe_sqr(t, rr, c);
    fe_sub_n(t, t, j, m, n);
    fe_sub_n(t, t, v, m, n);
    fe_sub_n(out->x, t, v, m, n);
    fe_sub_n(t, v, out->x, m, n);
    fe_mul(t, t, rr, c);
    fe_mul(s1, s1, j, c);
    fe_add_n(s1, s1, s1, m, n);
    fe_sub_n(out->y, t, s1, m, n);
    fe_add_n(t, p->z, q->z, m, n);
    fe_sqr(t, t, c);
    fe_sub_n(t, t, z1z1, m, n);
    fe_sub_n(t, t, z2z2, m, n);
    fe_mul(out->z, t, h, c);
}

ZV_INLINE void select_point(zv_crypt_point *r, const zv_crypt_point *a, const zv_crypt_point *b, uint64_t mask,
                            const size_t n)
{
    fe_select_n(r->x, a->x, b->x, mask, n);
    fe_select_n(r->y, a->y, b->y, mask, n);
    fe_select_n(r->z, a->z, b->z, mask, n);
}

/* r = p + q with either at infinity taken by selection, not by a branch. */
ZV_INLINE void add_ct(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_point *q, const zv_crypt_curve *c,
                      const size_t n)
{
    zv_crypt_point sum;
    uint64_t h_zero, r_zero;
    const uint64_t p_inf = fe_zero_mask_n(p->z, n), q_inf = fe_zero_mask_n(q->z, n);

    add_formula(&sum, p, q, c, &h_zero, &r_zero, n);
    select_point(&sum, q, &sum, p_inf, n);
    select_point(r, p, &sum, q_inf & ~p_inf, n);
    zv_crypt_wipe(&sum, sizeof(sum));
}

void zv_crypt_point_add_ct(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_point *q,
                           const zv_crypt_curve *c)
{
    if (c->words == 4)
        add_ct(r, p, q, c, 4);
    else
        add_ct(r, p, q, c, 8);
}

/* Public points only: branches on infinity and on equal operands. */
void zv_crypt_point_add(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_point *q,
                        const zv_crypt_curve *c)
{
    const size_t n = c->words;
    zv_crypt_point sum;
    uint64_t h_zero, r_zero;

    if (zv_crypt_bn_is_zero(p->z, n)) {
        *r = *q;
        return;
    }
    if (zv_crypt_bn_is_zero(q->z, n)) {
        *r = *p;
        return;
    }
    if (n == 4)
        add_formula(&sum, p, q, c, &h_zero, &r_zero, 4);
    else
        add_formula(&sum, p, q, c, &h_zero, &r_zero, 8);
    if (h_zero & r_zero)
        c->dbl(r, p, c);
    else
        *r = sum; /* opposite points: Z3 = 0 */
}

int zv_crypt_point_to_affine(uint64_t *x, uint64_t *y, const zv_crypt_point *p,
                             const zv_crypt_curve *c)
{
    uint64_t zi[ZV_BN_MAX_WORDS], zi2[ZV_BN_MAX_WORDS];

    if (zv_crypt_bn_is_zero(p->z, c->words))
        return 0;
    zv_crypt_fe_inv(zi, p->z, c);
    fe_sqr(zi2, zi, c);
    fe_mul(x, p->x, zi2, c);
    fe_mul(zi2, zi2, zi, c);
    fe_mul(y, p->y, zi2, c);
    zv_crypt_wipe(zi, sizeof(zi));
    zv_crypt_wipe(zi2, sizeof(zi2));
    return 1;
}

/* Swaps a and b when bit is 1, without a branch on the bit. */
static void cswap(zv_crypt_point *a, zv_crypt_point *b, unsigned bit)
{
    uint64_t mask = (uint64_t)0 - (uint64_t)bit;
    uint64_t *wa = (uint64_t *)a, *wb = (uint64_t *)b;
    for (size_t i = 0; i < sizeof(*a) / sizeof(uint64_t); i++) {
        uint64_t d = (wa[i] ^ wb[i]) & mask;
        wa[i] ^= d;
        wb[i] ^= d;
    }
}

int zv_crypt_point_mul(uint64_t *x, uint64_t *y, const uint64_t *k, const uint64_t *px,
                       const uint64_t *py, const zv_crypt_curve *c)
{
    zv_crypt_point r0, r1;
    int ok;

    zv_crypt_point_set_infinity(&r0);
    zv_crypt_point_from_affine(&r1, px, py, c);
    for (size_t i = c->q_bits; i-- > 0;) {
        unsigned bit = zv_crypt_bn_bit(k, i);
        /* bit 1: R0 = R0 + R1, R1 = 2 R1; bit 0: R1 = R0 + R1, R0 = 2 R0. */
        cswap(&r0, &r1, bit);
        zv_crypt_point_add_ct(&r1, &r0, &r1, c);
        c->dbl(&r0, &r0, c);
        cswap(&r0, &r1, bit);
    }
    ok = zv_crypt_point_to_affine(x, y, &r0, c);
    zv_crypt_wipe(&r0, sizeof(r0));
    zv_crypt_wipe(&r1, sizeof(r1));
    return ok;
}

int zv_crypt_point_on_curve(const uint64_t *x, const uint64_t *y, const zv_crypt_curve *c)
{
    uint64_t lhs[ZV_BN_MAX_WORDS], rhs[ZV_BN_MAX_WORDS];

    if (zv_crypt_bn_cmp(x, c->p, c->words) >= 0 || zv_crypt_bn_cmp(y, c->p, c->words) >= 0)
        return 0;
    fe_sqr(lhs, y, c);
    fe_sqr(rhs, x, c);
    zv_crypt_fe_add(rhs, rhs, c->a, c); /* x^2 + a */
    fe_mul(rhs, rhs, x, c);             /* x^3 + a x */
    zv_crypt_fe_add(rhs, rhs, c->b, c);
    return zv_crypt_bn_cmp(lhs, rhs, c->words) == 0;
}

int zv_crypt_point_valid(const uint64_t *x, const uint64_t *y, const zv_crypt_curve *c)
{
    uint64_t neg_gy[ZV_BN_MAX_WORDS];

    if (!zv_crypt_point_on_curve(x, y, c))
        return 0;
    if (zv_crypt_bn_cmp(x, c->gx, c->words) != 0)
        return 1;
    zv_crypt_bn_sub(neg_gy, c->p, c->gy, c->words);
    return zv_crypt_bn_cmp(y, c->gy, c->words) != 0 && zv_crypt_bn_cmp(y, neg_gy, c->words) != 0;
}
