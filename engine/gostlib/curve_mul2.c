/* k1 G + k2 Q for verification, where scalars and points are public: Q by
 * a width-5 NAF over its odd multiples, G through the curve's precomputed
 * multiples (or a NAF of its own when the curve has none), and the check of
 * the x coordinate against r without an inversion. */
#include "engine/gostlib/curve_comb.h"
#include "engine/gostlib/curve_fe.h"

#include <string.h>

#define NAF_WIDTH 5
#define NAF_ODD (1 << (NAF_WIDTH - 2)) /* odd multiples 1, 3, .., 15 */
#define NAF_MAX (8 * 64 + 1)

/* Digits of k, least significant first, each zero or odd in (-16, 16).
 * Returns the count. */
static size_t naf(int8_t *out, const uint64_t *k, size_t n)
{
    uint64_t t[ZV_BN_MAX_WORDS + 1] = {0};
    size_t len = 0;
    memcpy(t, k, n * sizeof(uint64_t));
    while (!zv_crypt_bn_is_zero(t, n + 1)) {
        int d = 0;
        if (t[0] & 1) {
            d = (int)(t[0] & ((1u << NAF_WIDTH) - 1));
            if (d >= 1 << (NAF_WIDTH - 1))
                d -= 1 << NAF_WIDTH;
            uint64_t small[ZV_BN_MAX_WORDS + 1] = {(uint64_t)(d < 0 ? -d : d)};
            if (d > 0)
                zv_crypt_bn_sub(t, t, small, n + 1);
            else
                zv_crypt_bn_add(t, t, small, n + 1);
        }
        out[len++] = (int8_t)d;
        for (size_t i = 0; i < n; i++)
            t[i] = (t[i] >> 1) | (t[i + 1] << 63);
        t[n] >>= 1;
    }
    return len;
}

static void odd_multiples(zv_crypt_point *table, const uint64_t *x, const uint64_t *y, const zv_crypt_curve *c)
{
    zv_crypt_point twice;
    zv_crypt_point_from_affine(&table[0], x, y, c);
    c->dbl(&twice, &table[0], c);
    for (int i = 1; i < NAF_ODD; i++)
        zv_crypt_point_add(&table[i], &table[i - 1], &twice, c);
}

static void add_digit(zv_crypt_point *acc, const zv_crypt_point *table, int d, const zv_crypt_curve *c)
{
    if (d > 0) {
        zv_crypt_point_add(acc, acc, &table[(d - 1) / 2], c);
    } else if (d < 0) {
        zv_crypt_point neg = table[(-d - 1) / 2];
        zv_crypt_fe_sub(neg.y, (const uint64_t[ZV_BN_MAX_WORDS]){0}, neg.y, c);
        zv_crypt_point_add(acc, acc, &neg, c);
    }
}

/* acc = k1 G + k2 Q in Jacobian coordinates. */
static void mul2(zv_crypt_point *acc, const uint64_t *k1, const uint64_t *k2, const uint64_t *qx, const uint64_t *qy,
                 const zv_crypt_curve *c)
{
    int8_t n1[NAF_MAX + 1] = {0}, n2[NAF_MAX + 1] = {0};
    zv_crypt_point tq[NAF_ODD], tg[NAF_ODD];
    const int base_table = zv_crypt_comb_get(c) != NULL;
    size_t len2 = naf(n2, k2, c->words), len1 = 0, len;

    odd_multiples(tq, qx, qy, c);
    if (!base_table) {
        len1 = naf(n1, k1, c->words);
        odd_multiples(tg, c->gx, c->gy, c);
    }
    len = len1 > len2 ? len1 : len2;
    zv_crypt_point_set_infinity(acc);
    for (size_t i = len; i-- > 0;) {
        c->dbl(acc, acc, c);
        add_digit(acc, tq, n2[i], c);
        if (!base_table)
            add_digit(acc, tg, n1[i], c);
    }
    if (base_table)
        zv_crypt_comb_add_base(acc, k1, c);
}

int zv_crypt_point_mul2(uint64_t *x, uint64_t *y, const uint64_t *k1, const uint64_t *k2, const uint64_t *qx,
                        const uint64_t *qy, const zv_crypt_curve *c)
{
    zv_crypt_point acc;
    mul2(&acc, k1, k2, qx, qy, c);
    return zv_crypt_point_to_affine(x, y, &acc, c);
}

int zv_crypt_point_mul2_x_is(const uint64_t *r, const uint64_t *k1, const uint64_t *k2, const uint64_t *qx,
                             const uint64_t *qy, const zv_crypt_curve *c)
{
    const size_t n = c->words;
    zv_crypt_point acc;
    uint64_t zz[ZV_BN_MAX_WORDS], cand[ZV_BN_MAX_WORDS], t[ZV_BN_MAX_WORDS];

    mul2(&acc, k1, k2, qx, qy, c);
    if (zv_crypt_bn_is_zero(acc.z, n))
        return -1;
    /* x mod q = r exactly when x is one of r, r + q, .. below p, and
     * x = X / Z^2. */
    fe_sqr(zz, acc.z, c);
    memcpy(cand, r, n * sizeof(uint64_t));
    while (zv_crypt_bn_cmp(cand, c->p, n) < 0) {
        fe_mul(t, cand, zz, c);
        if (zv_crypt_bn_cmp(t, acc.x, n) == 0)
            return 1;
        if (zv_crypt_bn_add(cand, cand, c->q, n) != 0)
            break;
    }
    return 0;
}
