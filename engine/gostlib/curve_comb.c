/* Multiplication of G by a secret scalar through the precomputed multiples
 * of G: one mixed addition per window of signed digits, no doublings, each
 * table entry picked by reading the whole window's row under masks. */
#include "engine/gostlib/curve_comb.h"

#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/curve_fe.h"

#include <pthread.h>
#include <string.h>

/* Points converted to affine with one inversion. */
#define BATCH_POINTS 64

static pthread_mutex_t comb_mutex = PTHREAD_MUTEX_INITIALIZER;

void zv_crypt_comb_recode(int32_t *digits, size_t windows, unsigned w, const uint64_t *k, size_t bits)
{
    const uint32_t half = 1u << (w - 1);
    uint32_t carry = 0;
    for (size_t i = 0; i < windows; i++) {
        uint32_t v = 0;
        for (unsigned b = 0; b < w; b++) {
            size_t pos = i * w + b;
            if (pos < bits)
                v |= (uint32_t)((k[pos / 64] >> (pos % 64)) & 1u) << b;
        }
        v += carry;
        /* Above half the digit goes negative and carries one into the next window. */
        carry = (v + half - 1) >> w;
        digits[i] = (int32_t)v - (int32_t)(carry << w);
    }
}

/* Affine conversion of count Jacobian points (none at infinity) into the
 * table, sharing one inversion. */
static void store_affine(uint64_t *out, const zv_crypt_point *pts, size_t count, const zv_crypt_curve *c)
{
    const size_t n = c->words;
    uint64_t prefix[BATCH_POINTS][ZV_BN_MAX_WORDS], inv[ZV_BN_MAX_WORDS], zi[ZV_BN_MAX_WORDS];
    uint64_t zi2[ZV_BN_MAX_WORDS];

    memcpy(prefix[0], pts[0].z, sizeof(prefix[0]));
    for (size_t i = 1; i < count; i++)
        fe_mul(prefix[i], prefix[i - 1], pts[i].z, c);
    zv_crypt_fe_inv(inv, prefix[count - 1], c);
    for (size_t i = count; i-- > 0;) {
        if (i > 0) {
            fe_mul(zi, inv, prefix[i - 1], c);
            fe_mul(inv, inv, pts[i].z, c);
        } else {
            memcpy(zi, inv, sizeof(zi));
        }
        fe_sqr(zi2, zi, c);
        fe_mul(out + 2 * n * i, pts[i].x, zi2, c);
        fe_mul(zi2, zi2, zi, c);
        fe_mul(out + 2 * n * i + n, pts[i].y, zi2, c);
    }
}

static void build(zv_crypt_comb *comb, const zv_crypt_curve *c)
{
    const size_t entries = (size_t)1 << (comb->width - 1);
    const size_t per_batch = BATCH_POINTS / entries;
    zv_crypt_point pts[BATCH_POINTS], base;

    zv_crypt_point_from_affine(&base, c->gx, c->gy, c);
    for (size_t first = 0; first < comb->windows; first += per_batch) {
        size_t count = 0;
        for (size_t i = first; i < comb->windows && i < first + per_batch; i++) {
            zv_crypt_point *row = pts + count;
            row[0] = base;
            c->dbl(&row[1], &base, c);
            for (size_t j = 2; j < entries; j++)
                zv_crypt_point_add(&row[j], &row[j - 1], &base, c);
            /* The next window's base: 2^w times this one. */
            c->dbl(&base, &row[entries - 1], c);
            count += entries;
        }
        store_affine(comb->table + (first << (comb->width - 1)) * 2 * c->words, pts, count, c);
    }
}

const zv_crypt_comb *zv_crypt_comb_get(const zv_crypt_curve *c)
{
    zv_crypt_comb *comb = c->comb;
    if (comb == NULL)
        return NULL;
    if (!__atomic_load_n(&comb->ready, __ATOMIC_ACQUIRE)) {
        if (pthread_mutex_lock(&comb_mutex) != 0)
            return NULL;
        if (!__atomic_load_n(&comb->ready, __ATOMIC_ACQUIRE)) {
            build(comb, c);
            __atomic_store_n(&comb->ready, 1, __ATOMIC_RELEASE);
        }
        pthread_mutex_unlock(&comb_mutex);
    }
    return comb;
}

/* out = acc + (x, y), the mixed addition: U2 = x Z1^2, S2 = y Z1^3,
 * H = U2 - X1, I = 4 H^2, J = H I, r = 2 (S2 - Y1), V = X1 I;
 * X3 = r^2 - J - 2V, Y3 = r (V - X3) - 2 Y1 J, Z3 = (Z1 + H)^2 - Z1^2 - H^2.
 * Opposite points give Z3 = 0; infinity and equal points are the caller's.
 * *equal is all ones when H = 0 and r = 0. */
ZV_INLINE void madd_formula(zv_crypt_point *out, const zv_crypt_point *acc, const uint64_t *x, const uint64_t *y,
                            uint64_t *equal, const zv_crypt_curve *c, const size_t n)
{
    uint64_t z1z1[ZV_BN_MAX_WORDS], u2[ZV_BN_MAX_WORDS], s2[ZV_BN_MAX_WORDS], h[ZV_BN_MAX_WORDS];
    uint64_t hh[ZV_BN_MAX_WORDS], i[ZV_BN_MAX_WORDS], j[ZV_BN_MAX_WORDS], r[ZV_BN_MAX_WORDS];
    uint64_t v[ZV_BN_MAX_WORDS], t[ZV_BN_MAX_WORDS];
    const uint64_t *m = c->p;

    fe_sqr(z1z1, acc->z, c);
    fe_mul(u2, x, z1z1, c);
    fe_mul(s2, y, acc->z, c);
    fe_mul(s2, s2, z1z1, c);
    fe_sub_n(h, u2, acc->x, m, n);
    fe_sub_n(r, s2, acc->y, m, n);
    *equal = fe_zero_mask_n(h, n) & fe_zero_mask_n(r, n);
    fe_add_n(r, r, r, m, n);
    fe_sqr(hh, h, c);
    fe_add_n(i, hh, hh, m, n);
    fe_add_n(i, i, i, m, n);
    fe_mul(j, h, i, c);
    fe_mul(v, acc->x, i, c);
    fe_sqr(t, r, c);
    fe_sub_n(t, t, j, m, n);
    fe_sub_n(t, t, v, m, n);
    fe_sub_n(out->x, t, v, m, n);
    fe_sub_n(t, v, out->x, m, n);
    fe_mul(t, t, r, c);
    fe_mul(s2, acc->y, j, c);
    fe_add_n(s2, s2, s2, m, n);
    fe_sub_n(out->y, t, s2, m, n);
    fe_add_n(t, acc->z, h, m, n);
    fe_sqr(t, t, c);
    fe_sub_n(t, t, z1z1, m, n);
    fe_sub_n(out->z, t, hh, m, n);
    zv_crypt_wipe(u2, sizeof(u2));
    zv_crypt_wipe(s2, sizeof(s2));
    zv_crypt_wipe(h, sizeof(h));
    zv_crypt_wipe(r, sizeof(r));
}

/* acc += (x, y) for secret values: the accumulator at infinity and a zero
 * digit are taken by selection. With maybe_equal, equal operands (possible
 * only in the top windows) are taken by selecting a doubling. */
ZV_INLINE void madd_ct(zv_crypt_point *acc, const uint64_t *x, const uint64_t *y, uint64_t digit_zero, int maybe_equal,
                       const zv_crypt_curve *c, const size_t n)
{
    static const uint64_t one[ZV_BN_MAX_WORDS] = {1};
    zv_crypt_point out;
    uint64_t equal;
    const uint64_t acc_inf = fe_zero_mask_n(acc->z, n);

    madd_formula(&out, acc, x, y, &equal, c, n);
    if (maybe_equal) {
        zv_crypt_point twice;
        const uint64_t take = equal & ~acc_inf & ~digit_zero;
        c->dbl(&twice, acc, c);
        fe_select_n(out.x, twice.x, out.x, take, n);
        fe_select_n(out.y, twice.y, out.y, take, n);
        fe_select_n(out.z, twice.z, out.z, take, n);
        zv_crypt_wipe(&twice, sizeof(twice));
    }
    fe_select_n(out.x, x, out.x, acc_inf, n);
    fe_select_n(out.y, y, out.y, acc_inf, n);
    fe_select_n(out.z, one, out.z, acc_inf, n);
    fe_select_n(acc->x, acc->x, out.x, digit_zero, n);
    fe_select_n(acc->y, acc->y, out.y, digit_zero, n);
    fe_select_n(acc->z, acc->z, out.z, digit_zero, n);
    zv_crypt_wipe(&out, sizeof(out));
}

/* acc += (x, y) for public values. */
ZV_INLINE void madd_vartime(zv_crypt_point *acc, const uint64_t *x, const uint64_t *y, const zv_crypt_curve *c,
                            const size_t n)
{
    zv_crypt_point out;
    uint64_t equal;
    if (zv_crypt_bn_is_zero(acc->z, n)) {
        zv_crypt_point_from_affine(acc, x, y, c);
        return;
    }
    madd_formula(&out, acc, x, y, &equal, c, n);
    if (equal)
        c->dbl(acc, acc, c);
    else
        *acc = out;
}

ZV_INLINE void mul_base(zv_crypt_point *acc, const int32_t *digits, const zv_crypt_comb *comb, const zv_crypt_curve *c,
                        const size_t n)
{
    const uint32_t entries = 1u << (comb->width - 1);
    uint64_t x[ZV_BN_MAX_WORDS], y[ZV_BN_MAX_WORDS], ny[ZV_BN_MAX_WORDS];

    memset(acc, 0, sizeof(*acc));
    for (size_t i = 0; i < comb->windows; i++) {
        const int32_t d = digits[i];
        const uint32_t neg = (uint32_t)(d >> 31); /* all ones when negative */
        const uint32_t mag = ((uint32_t)d ^ neg) - neg;
        memset(x, 0, sizeof(x));
        memset(y, 0, sizeof(y));
        for (uint32_t j = 1; j <= entries; j++) {
            const uint64_t take = ~zv_crypt_ct_nonzero_mask(mag ^ j);
            const uint64_t *e = zv_crypt_comb_entry(comb, c, i, j);
            for (size_t w = 0; w < n; w++) {
                x[w] |= e[w] & take;
                y[w] |= e[n + w] & take;
            }
            ZV_COUNT_OP(ZV_OP_TABLE_READ);
        }
        fe_neg_n(ny, y, c->p, n);
        fe_select_n(y, ny, y, (uint64_t)0 - (uint64_t)(neg & 1u), n);
        madd_ct(acc, x, y, ~zv_crypt_ct_nonzero_mask(mag), i + 2 >= comb->windows, c, n);
    }
    zv_crypt_wipe(x, sizeof(x));
    zv_crypt_wipe(y, sizeof(y));
    zv_crypt_wipe(ny, sizeof(ny));
}

int zv_crypt_point_mul_base(uint64_t *x, uint64_t *y, const uint64_t *k, const zv_crypt_curve *c)
{
    const zv_crypt_comb *comb = zv_crypt_comb_get(c);
    if (comb == NULL)
        return zv_crypt_point_mul(x, y, k, c->gx, c->gy, c);

    int32_t digits[(8 * 64) / 4 + 2];
    zv_crypt_point acc;
    zv_crypt_comb_recode(digits, comb->windows, comb->width, k, c->q_bits);
    if (c->words == 4)
        mul_base(&acc, digits, comb, c, 4);
    else
        mul_base(&acc, digits, comb, c, 8);
    int ok = zv_crypt_point_to_affine(x, y, &acc, c);
    zv_crypt_wipe(digits, sizeof(digits));
    zv_crypt_wipe(&acc, sizeof(acc));
    return ok;
}

ZV_INLINE void add_base_vartime(zv_crypt_point *acc, const int32_t *digits, const zv_crypt_comb *comb,
                                const zv_crypt_curve *c, const size_t n)
{
    uint64_t ny[ZV_BN_MAX_WORDS];
    for (size_t i = 0; i < comb->windows; i++) {
        if (digits[i] == 0)
            continue;
        const uint32_t mag = (uint32_t)(digits[i] < 0 ? -digits[i] : digits[i]);
        const uint64_t *e = zv_crypt_comb_entry(comb, c, i, mag);
        if (digits[i] < 0) {
            fe_neg_n(ny, e + n, c->p, n);
            madd_vartime(acc, e, ny, c, n);
        } else {
            madd_vartime(acc, e, e + n, c, n);
        }
    }
}

int zv_crypt_comb_add_base(zv_crypt_point *acc, const uint64_t *k, const zv_crypt_curve *c)
{
    const zv_crypt_comb *comb = zv_crypt_comb_get(c);
    if (comb == NULL)
        return 0;
    int32_t digits[(8 * 64) / 4 + 2];
    zv_crypt_comb_recode(digits, comb->windows, comb->width, k, c->q_bits);
    if (c->words == 4)
        add_base_vartime(acc, digits, comb, c, 4);
    else
        add_base_vartime(acc, digits, comb, c, 8);
    return 1;
}
