#include "engine/gostlib/curve.h"

#include "engine/gostlib/ctx_internal.h"

#include <string.h>

#define WORD_BYTES(c) ((c)->words * sizeof(uint64_t))

static void set_infinity(zv_crypt_point *r)
{
    memset(r, 0, sizeof(*r));
    r->x[0] = 1;
    r->y[0] = 1;
}

static int is_infinity(const zv_crypt_point *p, const zv_crypt_curve *c)
{
    return zv_crypt_bn_is_zero(p->z, c->words);
}

static void from_affine(zv_crypt_point *r, const uint64_t *x, const uint64_t *y,
                        const zv_crypt_curve *c)
{
    memset(r, 0, sizeof(*r));
    memcpy(r->x, x, WORD_BYTES(c));
    memcpy(r->y, y, WORD_BYTES(c));
    r->z[0] = 1;
}

/* Shared tail of both doublings once M is known:
 * X3 = M^2 - 2S, Y3 = M(S - X3) - 8Y^4, Z3 = 2YZ with S = 4XY^2. */
static void double_finish(zv_crypt_point *r, const zv_crypt_point *p, const uint64_t *m,
                          const zv_crypt_curve *c)
{
    uint64_t yy[ZV_BN_MAX_WORDS], s[ZV_BN_MAX_WORDS], t[ZV_BN_MAX_WORDS];
    uint64_t x3[ZV_BN_MAX_WORDS], z3[ZV_BN_MAX_WORDS];

    zv_crypt_fe_mul(z3, p->y, p->z, c);
    zv_crypt_fe_add(z3, z3, z3, c);
    zv_crypt_fe_sqr(yy, p->y, c);
    zv_crypt_fe_mul(s, p->x, yy, c);
    zv_crypt_fe_add(s, s, s, c);
    zv_crypt_fe_add(s, s, s, c);
    zv_crypt_fe_sqr(x3, m, c);
    zv_crypt_fe_sub(x3, x3, s, c);
    zv_crypt_fe_sub(x3, x3, s, c);
    zv_crypt_fe_sqr(yy, yy, c); /* Y^4 */
    zv_crypt_fe_add(yy, yy, yy, c);
    zv_crypt_fe_add(yy, yy, yy, c);
    zv_crypt_fe_add(yy, yy, yy, c);
    zv_crypt_fe_sub(t, s, x3, c);
    zv_crypt_fe_mul(t, t, m, c);
    zv_crypt_fe_sub(r->y, t, yy, c);
    memcpy(r->x, x3, WORD_BYTES(c));
    memcpy(r->z, z3, WORD_BYTES(c));
}

/* M = 3 (X - Z^2)(X + Z^2). */
void zv_crypt_point_double_am3(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_curve *c)
{
    uint64_t zz[ZV_BN_MAX_WORDS], u[ZV_BN_MAX_WORDS], v[ZV_BN_MAX_WORDS], m[ZV_BN_MAX_WORDS];

    zv_crypt_fe_sqr(zz, p->z, c);
    zv_crypt_fe_sub(u, p->x, zz, c);
    zv_crypt_fe_add(v, p->x, zz, c);
    zv_crypt_fe_mul(u, u, v, c);
    zv_crypt_fe_add(m, u, u, c);
    zv_crypt_fe_add(m, m, u, c);
    double_finish(r, p, m, c);
}

/* M = 3 X^2 + a Z^4. */
void zv_crypt_point_double_general(zv_crypt_point *r, const zv_crypt_point *p,
                                   const zv_crypt_curve *c)
{
    uint64_t zz[ZV_BN_MAX_WORDS], xx[ZV_BN_MAX_WORDS], m[ZV_BN_MAX_WORDS];

    zv_crypt_fe_sqr(zz, p->z, c);
    zv_crypt_fe_sqr(zz, zz, c);
    zv_crypt_fe_mul(zz, zz, c->a, c);
    zv_crypt_fe_sqr(xx, p->x, c);
    zv_crypt_fe_add(m, xx, xx, c);
    zv_crypt_fe_add(m, m, xx, c);
    zv_crypt_fe_add(m, m, zz, c);
    double_finish(r, p, m, c);
}

void zv_crypt_point_add(zv_crypt_point *r, const zv_crypt_point *p, const zv_crypt_point *q,
                        const zv_crypt_curve *c)
{
    uint64_t z1z1[ZV_BN_MAX_WORDS], z2z2[ZV_BN_MAX_WORDS];
    uint64_t u1[ZV_BN_MAX_WORDS], u2[ZV_BN_MAX_WORDS], s1[ZV_BN_MAX_WORDS], s2[ZV_BN_MAX_WORDS];
    uint64_t h[ZV_BN_MAX_WORDS], hh[ZV_BN_MAX_WORDS], hhh[ZV_BN_MAX_WORDS];
    uint64_t rr[ZV_BN_MAX_WORDS], v[ZV_BN_MAX_WORDS], t[ZV_BN_MAX_WORDS];
    zv_crypt_point out;

    if (is_infinity(p, c)) {
        *r = *q;
        return;
    }
    if (is_infinity(q, c)) {
        *r = *p;
        return;
    }
    zv_crypt_fe_sqr(z1z1, p->z, c);
    zv_crypt_fe_sqr(z2z2, q->z, c);
    zv_crypt_fe_mul(u1, p->x, z2z2, c);
    zv_crypt_fe_mul(u2, q->x, z1z1, c);
    zv_crypt_fe_mul(s1, p->y, q->z, c);
    zv_crypt_fe_mul(s1, s1, z2z2, c);
    zv_crypt_fe_mul(s2, q->y, p->z, c);
    zv_crypt_fe_mul(s2, s2, z1z1, c);

    if (zv_crypt_bn_cmp(u1, u2, c->words) == 0) {
        if (zv_crypt_bn_cmp(s1, s2, c->words) == 0)
            c->dbl(r, p, c);
        else
            set_infinity(r);
        return;
    }

    memset(&out, 0, sizeof(out));
    zv_crypt_fe_sub(h, u2, u1, c);
    zv_crypt_fe_sub(rr, s2, s1, c);
    zv_crypt_fe_sqr(hh, h, c);
    zv_crypt_fe_mul(hhh, h, hh, c);
    zv_crypt_fe_mul(v, u1, hh, c);
    zv_crypt_fe_sqr(out.x, rr, c);
    zv_crypt_fe_sub(out.x, out.x, hhh, c);
    zv_crypt_fe_sub(out.x, out.x, v, c);
    zv_crypt_fe_sub(out.x, out.x, v, c);
    zv_crypt_fe_sub(t, v, out.x, c);
    zv_crypt_fe_mul(t, t, rr, c);
    zv_crypt_fe_mul(s1, s1, hhh, c);
    zv_crypt_fe_sub(out.y, t, s1, c);
    zv_crypt_fe_mul(out.z, p->z, q->z, c);
    zv_crypt_fe_mul(out.z, out.z, h, c);
    *r = out;
}

int zv_crypt_point_to_affine(uint64_t *x, uint64_t *y, const zv_crypt_point *p,
                             const zv_crypt_curve *c)
{
    uint64_t zi[ZV_BN_MAX_WORDS], zi2[ZV_BN_MAX_WORDS];

    if (is_infinity(p, c) || !zv_crypt_bn_mod_inv(zi, p->z, c->p, c->words))
        return 0;
    zv_crypt_fe_sqr(zi2, zi, c);
    zv_crypt_fe_mul(x, p->x, zi2, c);
    zv_crypt_fe_mul(zi2, zi2, zi, c);
    zv_crypt_fe_mul(y, p->y, zi2, c);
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

    set_infinity(&r0);
    from_affine(&r1, px, py, c);
    for (size_t i = c->q_bits; i-- > 0;) {
        unsigned bit = zv_crypt_bn_bit(k, i);
        /* bit 1: R0 = R0 + R1, R1 = 2 R1; bit 0: R1 = R0 + R1, R0 = 2 R0. */
        cswap(&r0, &r1, bit);
        zv_crypt_point_add(&r1, &r0, &r1, c);
        c->dbl(&r0, &r0, c);
        cswap(&r0, &r1, bit);
    }
    ok = zv_crypt_point_to_affine(x, y, &r0, c);
    zv_crypt_wipe(&r0, sizeof(r0));
    zv_crypt_wipe(&r1, sizeof(r1));
    return ok;
}

int zv_crypt_point_mul2(uint64_t *x, uint64_t *y, const uint64_t *k1, const uint64_t *k2,
                        const uint64_t *qx, const uint64_t *qy, const zv_crypt_curve *c)
{
    zv_crypt_point g, q, gq, r;
    size_t bits1 = zv_crypt_bn_bits(k1, c->words), bits2 = zv_crypt_bn_bits(k2, c->words);
    size_t top = bits1 > bits2 ? bits1 : bits2;

    from_affine(&g, c->gx, c->gy, c);
    from_affine(&q, qx, qy, c);
    zv_crypt_point_add(&gq, &g, &q, c);
    set_infinity(&r);
    for (size_t i = top; i-- > 0;) {
        unsigned b1 = zv_crypt_bn_bit(k1, i), b2 = zv_crypt_bn_bit(k2, i);
        c->dbl(&r, &r, c);
        if (b1 && b2)
            zv_crypt_point_add(&r, &r, &gq, c);
        else if (b1)
            zv_crypt_point_add(&r, &r, &g, c);
        else if (b2)
            zv_crypt_point_add(&r, &r, &q, c);
    }
    return zv_crypt_point_to_affine(x, y, &r, c);
}

int zv_crypt_point_on_curve(const uint64_t *x, const uint64_t *y, const zv_crypt_curve *c)
{
    uint64_t lhs[ZV_BN_MAX_WORDS], rhs[ZV_BN_MAX_WORDS];

    if (zv_crypt_bn_cmp(x, c->p, c->words) >= 0 || zv_crypt_bn_cmp(y, c->p, c->words) >= 0)
        return 0;
    zv_crypt_fe_sqr(lhs, y, c);
    zv_crypt_fe_sqr(rhs, x, c);
    zv_crypt_fe_add(rhs, rhs, c->a, c); /* x^2 + a */
    zv_crypt_fe_mul(rhs, rhs, x, c);    /* x^3 + a x */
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
