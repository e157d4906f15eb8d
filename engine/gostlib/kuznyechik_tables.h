/* The Kuznyechik round tables and the table pass that both the plain core
 * and the masked cipher contexts run. The tables are built once, by the
 * core. Internal to the library. */
#ifndef ZV_GOSTLIB_KUZNYECHIK_TABLES_H
#define ZV_GOSTLIB_KUZNYECHIK_TABLES_H

#include <stdint.h>
#include <string.h>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "engine/gostlib/rotate_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct kuz_block {
    uint64_t w[2];
} __attribute__((aligned(16))) kuz_block;

/* Hidden, so that the rounds reach the tables directly rather than through
 * the global offset table. */
#define ZV_KUZ_HIDDEN __attribute__((visibility("hidden")))

ZV_KUZ_HIDDEN extern uint8_t zv_crypt_kuz_pi_inv[256];
ZV_KUZ_HIDDEN extern kuz_block zv_crypt_kuz_ls[16][256];  /* L(S(b) at byte j) */
ZV_KUZ_HIDDEN extern kuz_block zv_crypt_kuz_ils[16][256]; /* L^-1(S^-1(b) at byte j) */
ZV_KUZ_HIDDEN extern kuz_block zv_crypt_kuz_consts[32];   /* C_i = L(i) */

/* Builds the tables on first call; any thread, any number of times. */
ZV_KUZ_HIDDEN void zv_crypt_kuz_tables_init(void);

static inline void kuz_xor_into(kuz_block *x, const kuz_block *y)
{
    x->w[0] ^= y->w[0];
    x->w[1] ^= y->w[1];
}

/* A block in flight: an SSE register on x86-64, two words elsewhere. */
#if defined(__x86_64__)
typedef __m128i kuz_vec;

static inline kuz_vec kuz_load(const void *p)
{
    return _mm_loadu_si128((const __m128i *)p);
}

static inline void kuz_store(void *p, kuz_vec v)
{
    _mm_storeu_si128((__m128i *)p, v);
}

static inline kuz_vec kuz_xor(kuz_vec a, kuz_vec b)
{
    return _mm_xor_si128(a, b);
}

#define KUZ_PASS_STEP(acc, j, half)                                                                 \
    do {                                                                                           \
        acc = _mm_xor_si128(acc, _mm_load_si128((const __m128i *)&table[j][(uint8_t)half]));      \
        half = zv_crypt_ror8(half);                                                                \
    } while (0)

/* The sixteen lookups of one round, each a 16-byte load folded into the sum. */
static inline kuz_vec kuz_table_pass(const kuz_block table[16][256], kuz_vec x)
{
    uint64_t lo = (uint64_t)_mm_cvtsi128_si64(x), hi = (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x));
    __m128i a = _mm_load_si128((const __m128i *)&table[0][(uint8_t)lo]);
    __m128i b = _mm_load_si128((const __m128i *)&table[8][(uint8_t)hi]);
    lo = zv_crypt_ror8(lo);
    hi = zv_crypt_ror8(hi);
    KUZ_PASS_STEP(a, 1, lo);
    KUZ_PASS_STEP(b, 9, hi);
    KUZ_PASS_STEP(a, 2, lo);
    KUZ_PASS_STEP(b, 10, hi);
    KUZ_PASS_STEP(a, 3, lo);
    KUZ_PASS_STEP(b, 11, hi);
    KUZ_PASS_STEP(a, 4, lo);
    KUZ_PASS_STEP(b, 12, hi);
    KUZ_PASS_STEP(a, 5, lo);
    KUZ_PASS_STEP(b, 13, hi);
    KUZ_PASS_STEP(a, 6, lo);
    KUZ_PASS_STEP(b, 14, hi);
    a = _mm_xor_si128(a, _mm_load_si128((const __m128i *)&table[7][(uint8_t)lo]));
    b = _mm_xor_si128(b, _mm_load_si128((const __m128i *)&table[15][(uint8_t)hi]));
    return _mm_xor_si128(a, b);
}

#undef KUZ_PASS_STEP
#else
typedef kuz_block kuz_vec;

static inline kuz_vec kuz_load(const void *p)
{
    kuz_vec v;
    memcpy(&v, p, 16);
    return v;
}

static inline void kuz_store(void *p, kuz_vec v)
{
    memcpy(p, &v, 16);
}

static inline kuz_vec kuz_xor(kuz_vec a, kuz_vec b)
{
    kuz_xor_into(&a, &b);
    return a;
}

static inline kuz_vec kuz_table_pass(const kuz_block table[16][256], kuz_vec x)
{
    uint8_t b[16];
    memcpy(b, &x, 16);
    kuz_block r = table[0][b[0]];
    for (int j = 1; j < 16; j++)
        kuz_xor_into(&r, &table[j][b[j]]);
    return r;
}
#endif

#ifdef __cplusplus
}
#endif

#endif
