/* Streebog's compression on processors with AVX-512 VBMI and GFNI: the
 * 512-bit state is one register; S is a 256-byte permutation by two
 * two-table byte permutes, and P with l is eight GF(2) affine products, one
 * per input word gathered into every lane. No memory access depends on the
 * data. */
#include "engine/gostlib/streebog_internal.h"

#include "engine/gostlib/gost_pi.h"

#if defined(__x86_64__) && !defined(ZV_GOSTLIB_NO_SIMD)
#include <immintrin.h>

#define TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

bool zv_crypt_streebog_avx512_usable(void)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
}

/* The state is kept transposed inside the compression: lane j holds byte j
 * of each of the eight words, byte i from word i. XOR and S do not mind the
 * layout; the products below take it and give it back. */
typedef struct lps_consts {
    __m512i pi[4];      /* the substitution, 64 bytes each */
    __m512i mat[8];     /* l's matrices per input word k, lane b for output byte b */
    __m512i gather[8];  /* word k of a transposed state into every lane */
    __m512i transpose;  /* between the word layout and the transposed one */
} lps_consts;

/* Byte i of lane j of the product is byte j of output word i: transposed. */
TARGET static inline __m512i lps(__m512i x, const lps_consts *k)
{
    const __m512i lo = _mm512_permutex2var_epi8(k->pi[0], x, k->pi[1]);
    const __m512i hi = _mm512_permutex2var_epi8(k->pi[2], x, k->pi[3]);
    const __m512i y = _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), lo, hi);
    __m512i t[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; j++)
        t[j] = _mm512_gf2p8affine_epi64_epi8(_mm512_permutexvar_epi8(k->gather[j], y), k->mat[j], 0);
    const __m512i a = _mm512_ternarylogic_epi64(t[0], t[1], t[2], 0x96);
    const __m512i b = _mm512_ternarylogic_epi64(t[3], t[4], t[5], 0x96);
    return _mm512_ternarylogic_epi64(a, b, _mm512_xor_si512(t[6], t[7]), 0x96);
}

/* The 8 x 8 byte transpose, its own inverse. */
static const uint8_t transpose_index[64] __attribute__((aligned(64))) = {
    0, 8,  16, 24, 32, 40, 48, 56, 1, 9,  17, 25, 33, 41, 49, 57, 2, 10, 18, 26, 34, 42, 50, 58,
    3, 11, 19, 27, 35, 43, 51, 59, 4, 12, 20, 28, 36, 44, 52, 60, 5, 13, 21, 29, 37, 45, 53, 61,
    6, 14, 22, 30, 38, 46, 54, 62, 7, 15, 23, 31, 39, 47, 55, 63,
};

/* gather_index[k]: byte i of every lane from byte k of lane i. */
static uint8_t gather_index[8][64] __attribute__((aligned(64)));
/* The constants C_i transposed. */
static uint64_t constants_transposed[12][8] __attribute__((aligned(64)));

TARGET void zv_crypt_streebog_avx512_prepare(void)
{
    for (int k = 0; k < 8; k++)
        for (int lane = 0; lane < 8; lane++)
            for (int i = 0; i < 8; i++)
                gather_index[k][8 * lane + i] = (uint8_t)(8 * i + k);
    for (int c = 0; c < 12; c++) {
        const uint8_t *in = (const uint8_t *)zv_crypt_streebog_c[c];
        uint8_t *out = (uint8_t *)constants_transposed[c];
        for (int p = 0; p < 64; p++)
            out[p] = in[transpose_index[p]];
    }
}

TARGET void zv_crypt_streebog_compress_avx512(uint64_t h[8], const uint64_t n[8], const uint64_t m[8])
{
    lps_consts k;
    for (int j = 0; j < 4; j++)
        k.pi[j] = _mm512_loadu_si512((const void *)(zv_crypt_gost_pi + 64 * j));
    for (int j = 0; j < 8; j++) {
        k.mat[j] = _mm512_loadu_si512((const void *)zv_crypt_streebog_affine[j]);
        k.gather[j] = _mm512_load_si512((const void *)gather_index[j]);
    }
    k.transpose = _mm512_load_si512((const void *)transpose_index);

    const __m512i hv = _mm512_permutexvar_epi8(k.transpose, _mm512_loadu_si512((const void *)h));
    const __m512i mv = _mm512_permutexvar_epi8(k.transpose, _mm512_loadu_si512((const void *)m));
    const __m512i nv = _mm512_permutexvar_epi8(k.transpose, _mm512_loadu_si512((const void *)n));
    __m512i key = lps(_mm512_xor_si512(hv, nv), &k);
    __m512i t = mv;
#pragma GCC unroll 12
    for (int i = 0; i < 12; i++) {
        const __m512i data = lps(_mm512_xor_si512(key, t), &k);
        key = lps(_mm512_xor_si512(key, _mm512_load_si512((const void *)constants_transposed[i])), &k);
        t = data;
    }
    const __m512i out = _mm512_ternarylogic_epi64(_mm512_xor_si512(hv, mv), t, key, 0x96);
    _mm512_storeu_si512((void *)h, _mm512_permutexvar_epi8(k.transpose, out));
}

#else

bool zv_crypt_streebog_avx512_usable(void)
{
    return false;
}

void zv_crypt_streebog_avx512_prepare(void)
{
}

void zv_crypt_streebog_compress_avx512(uint64_t h[8], const uint64_t n[8], const uint64_t m[8])
{
    (void)h;
    (void)n;
    (void)m;
}

#endif
