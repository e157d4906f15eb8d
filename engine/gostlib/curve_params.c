/* The published parameters of the standard GOST R 34.10 curves, as
 * little-endian 64-bit words. */
#include "engine/gostlib/curve_comb.h"

#include "engine/gostlib/zv_crypt_ec.h"

/* Multiples of G per curve (filled on first use): 6-bit windows for the
 * 256-bit curves (88 KiB each), 5-bit windows for the 512-bit ones (206 KiB). */
#define COMB(name, width, windows, words)                                              \
    static uint64_t name##_table[(size_t)(windows) << ((width) - 1)][2 * (words)];     \
    static zv_crypt_comb name = {(width), (windows), &name##_table[0][0], 0}

/* Each 256-bit table holds 43 windows of 2^5 = 32 entries, each entry x then y in 4 words, so 43 ×
   32 × 64 = 88,064 bytes. 43 windows of 6 bits cover 258 bits, enough for 256 scalar bits plus the
   carry that signed recoding can leave. The trailing 0 initialises ready, so zv_crypt_comb_get
   builds the table on first use. */
COMB(comb_tc26_256_a, 6, 43, 4);
/* Each curve has its own table, even where two curves share p, because the entries are multiples
   of that curve's own G. */
COMB(comb_cryptopro_a, 6, 43, 4);
COMB(comb_cryptopro_b, 6, 43, 4);
COMB(comb_cryptopro_c, 6, 43, 4);
/* The 512-bit tables use 5-bit windows: 16 entries of 16 words per window, so 103 × 16 × 128 =
   210,944 bytes. 103 × 5 = 515 bits covers 512 scalar bits and a carry. */
COMB(comb_tc26_512_a, 5, 103, 8);
COMB(comb_tc26_512_b, 5, 103, 8);
COMB(comb_tc26_512_c, 5, 103, 8);

/* The CryptoPro C prime has no special form: Montgomery reduction. */
static const zv_crypt_mont mont_cryptopro_c = {
    .m = {0x7998f7b9022d759bULL, 0xcf846e86789051d3ULL, 0xab1ec85e6b41c8aaULL, 0x9b9f605f5a858107ULL},
    .rr = {0x409973b4c427fceaULL, 0x1017bb39c2d346c5ULL, 0x186304212849c07bULL, 0x807a394ede097652ULL},
    .n0 = 0xdf6e6c2c727c176dULL,
    .n = 4,
};

/* Every word of p above the lowest is all ones, so p = 2^256 − k with k = 2^64 − p[0] = 0x269.
   That is the k the minus4 products compute as 0 − p[0], and reduce_minus relies on it being
   small. q's top word is 2^62, giving q_bits 255 with cofactor 4. Its a is not p − 3, and it takes
   the general doubling. */
static const zv_crypt_curve curve_tc26_256_a = {
    .a = {0xb22c656f277e7335ULL, 0xe25e2013bf95aa33ULL,
      0xaf4892c23035a27cULL, 0xc2173f1513981673ULL},
    .b = {0xba9337a6f8ae9513ULL, 0x22fccd9108e17bf7ULL,
      0xcc20e7c359a9d41aULL, 0x295f9bae7428ed9cULL},
    .p = {0xfffffffffffffd97ULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL},
    .q = {0xc115af556c360c67ULL, 0x0fd8cddfc87b6635ULL,
      0x0000000000000000ULL, 0x4000000000000000ULL},
    .bytes = 32,
    .words = 4,
    .q_bits = 255,
    .cofactor = 4,
    .reduce = zv_crypt_reduce_pseudo_minus,
    .dbl = zv_crypt_point_double_general,
    .gx = {0x8b2582fe742daa28ULL, 0x658b9196932e02c7ULL,
      0x880923425712b2bbULL, 0x91e38443a5e82c0dULL},
    .gy = {0xaf268adb32322e5cULL, 0x5fde0b5344766740ULL,
      0x895786c4bb46e956ULL, 0x32879423ab1a0375ULL},
    .mul = zv_crypt_fmul_minus4,
    .sqr = zv_crypt_fsqr_minus4,
    .comb = &comb_tc26_256_a,
};

/* It has the same p, products and reduction as tc26_256_a. a differs from p only by 3 in the
   lowest word, so a = −3 mod p. This record, like every other one whose a is p − 3, takes
   zv_crypt_point_double_am3. gx is 1. */
static const zv_crypt_curve curve_cryptopro_a = {
    .a = {0xfffffffffffffd94ULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL},
    .b = {0x00000000000000a6ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL},
    .p = {0xfffffffffffffd97ULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL},
    .q = {0x45841b09b761b893ULL, 0x6c611070995ad100ULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL},
    .bytes = 32,
    .words = 4,
    .q_bits = 256,
    .cofactor = 1,
    .reduce = zv_crypt_reduce_pseudo_minus,
    .dbl = zv_crypt_point_double_am3,
    .gx = {0x0000000000000001ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL},
    .gy = {0x22acc99c9e9f1e14ULL, 0x35294f2ddf23e3b1ULL,
      0x27df505a453f2b76ULL, 0x8d91e471e0989cdaULL},
    .mul = zv_crypt_fmul_minus4,
    .sqr = zv_crypt_fsqr_minus4,
    .comb = &comb_cryptopro_a,
};

/* p's top word is 2^63, its middle words are zero and its lowest is 0xc99, so p = 2^255 + k with k
   = p[0]. reduce_plus handles this form by working modulo 2p = 2^256 + 2k, and both the plus4
   products and zv_crypt_reduce_pseudo_plus pass p[0] as k. a is again p − 3. */
static const zv_crypt_curve curve_cryptopro_b = {
    .a = {0x0000000000000c96ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x8000000000000000ULL},
    .b = {0x2f49d4ce7e1bbc8bULL, 0xe979259373ff2b18ULL,
      0x66a7d3c25c3df80aULL, 0x3e1af419a269a5f8ULL},
    .p = {0x0000000000000c99ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x8000000000000000ULL},
    .q = {0xe497161bcc8a198fULL, 0x5f700cfff1a624e5ULL,
      0x0000000000000001ULL, 0x8000000000000000ULL},
    .bytes = 32,
    .words = 4,
    .q_bits = 256,
    .cofactor = 1,
    .reduce = zv_crypt_reduce_pseudo_plus,
    .dbl = zv_crypt_point_double_am3,
    .gx = {0x0000000000000001ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL},
    .gy = {0x744bf8d717717efcULL, 0xc545c9858d03ecfbULL,
      0xb83d1c3eb2c070e5ULL, 0x3fa8124359f96680ULL},
    .mul = zv_crypt_fmul_plus4,
    .sqr = zv_crypt_fsqr_plus4,
    .comb = &comb_cryptopro_b,
};

/* This p has neither the all-ones nor the 2^255 + k shape, so products go through
   zv_crypt_mont_mod_mul with mont_cryptopro_c. That record's m repeats this p word for word and
   its n matches words. reduce is the matching Montgomery reduction, and fe_mul_any and fe_sqr_any
   use it when mul or sqr is NULL. Only this record sets field_mont, which those four functions
   dereference. gx is 0. */
static const zv_crypt_curve curve_cryptopro_c = {
    .a = {0x7998f7b9022d7598ULL, 0xcf846e86789051d3ULL,
      0xab1ec85e6b41c8aaULL, 0x9b9f605f5a858107ULL},
    .b = {0x000000000000805aULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL},
    .p = {0x7998f7b9022d759bULL, 0xcf846e86789051d3ULL,
      0xab1ec85e6b41c8aaULL, 0x9b9f605f5a858107ULL},
    .q = {0xf02f3a6598980bb9ULL, 0x582ca3511eddfb74ULL,
      0xab1ec85e6b41c8aaULL, 0x9b9f605f5a858107ULL},
    .bytes = 32,
    .words = 4,
    .q_bits = 256,
    .cofactor = 1,
    .reduce = zv_crypt_reduce_mont,
    .dbl = zv_crypt_point_double_am3,
    .gx = {0x0000000000000000ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL},
    .gy = {0x366e550dfdb3bb67ULL, 0x4d4dc440d4641a8fULL,
      0x3cbf3783cd08c0eeULL, 0x41ece55743711a8cULL},
    .mul = zv_crypt_fmul_mont,
    .sqr = zv_crypt_fsqr_mont,
    .field_mont = &mont_cryptopro_c,
    .comb = &comb_cryptopro_c,
};

/* This is the 8-word minus form: p = 2^512 − k with k = 2^64 − p[0] = 0x239, handled by the minus8
   products. tc26_512_c below shares this p. q_bits is 512 and the cofactor is 1. */
static const zv_crypt_curve curve_tc26_512_a = {
    .a = {0xfffffffffffffdc4ULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL},
    .b = {0x503190785a71c760ULL, 0x862ef9d4ebee4761ULL,
      0x4cb4574010da90ddULL, 0xee3cb090f30d2761ULL,
      0x79bd081cfd0b6265ULL, 0x34b82574761cb0e8ULL,
      0xc1bd0b2b6667f1daULL, 0xe8c2505dedfc86ddULL},
    .p = {0xfffffffffffffdc7ULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL},
    .q = {0xcacdb1411f10b275ULL, 0x9b4b38abfad2b85dULL,
      0x6ff22b8d4e056060ULL, 0x27e69532f48d8911ULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL},
    .bytes = 64,
    .words = 8,
    .q_bits = 512,
    .cofactor = 1,
    .reduce = zv_crypt_reduce_pseudo_minus,
    .dbl = zv_crypt_point_double_am3,
    .gx = {0x0000000000000003ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL},
    .gy = {0x89a589cb5215f2a4ULL, 0x8028fe5fc235f5b8ULL,
      0x3d75e6a50e3a41e9ULL, 0xdf1626be4fd036e9ULL,
      0x778064fdcbefa921ULL, 0xce5e1c93acf1abc1ULL,
      0xa61b8816e25450e6ULL, 0x7503cfe87a836ae3ULL},
    .mul = zv_crypt_fmul_minus8,
    .sqr = zv_crypt_fsqr_minus8,
    .comb = &comb_tc26_512_a,
};

/* This is the 8-word plus form: the top word of p is 2^63 and the lowest is 0x6f, so p = 2^511 +
   0x6f and reduce_plus takes k = 0x6f. a is p − 3. */
static const zv_crypt_curve curve_tc26_512_b = {
    .a = {0x000000000000006cULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x8000000000000000ULL},
    .b = {0xfb8ccbc7c5140116ULL, 0x50f78bee1fa3106eULL,
      0x7f8b276fad1ab69cULL, 0x3e965d2db1416d21ULL,
      0xbf85dc806c4b289fULL, 0xb97c7d614af138bcULL,
      0x7e3e06cf6f5e2517ULL, 0x687d1b459dc84145ULL},
    .p = {0x000000000000006fULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x8000000000000000ULL},
    .q = {0xc6346c54374f25bdULL, 0x8b996712101bea0eULL,
      0xacfdb77bd9d40cfaULL, 0x49a1ec142565a545ULL,
      0x0000000000000001ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x8000000000000000ULL},
    .bytes = 64,
    .words = 8,
    .q_bits = 512,
    .cofactor = 1,
    .reduce = zv_crypt_reduce_pseudo_plus,
    .dbl = zv_crypt_point_double_am3,
    .gx = {0x0000000000000002ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL,
      0x0000000000000000ULL, 0x0000000000000000ULL},
    .gy = {0x7e21340780fe41bdULL, 0x28041055f94ceeecULL,
      0x152cbcaaf8c03988ULL, 0xdcb228fd1edf4a39ULL,
      0xbe6dd9e6c8ec7335ULL, 0x3c123b697578c213ULL,
      0x2c071e3647a8940fULL, 0x1a8f7eda389b094cULL},
    .mul = zv_crypt_fmul_plus8,
    .sqr = zv_crypt_fsqr_plus8,
    .comb = &comb_tc26_512_b,
};

/* It shares p, products and reduction with tc26_512_a but has its own a, b and G. q's top word is
   0x3fff…, giving q_bits 510 with cofactor 4. Like tc26_256_a, its a is not p − 3 and it takes the
   general doubling. */
static const zv_crypt_curve curve_tc26_512_c = {
    .a = {0x2eb6546f39689bd3ULL, 0x2ad97f951fda9f2aULL,
      0x2ade71f46fcf50ffULL, 0x46e861c0e2c9edd9ULL,
      0x4de41c68e1430645ULL, 0x187bc8980eb86664ULL,
      0x5485a529d2c722fbULL, 0xdc9203e514a72187ULL},
    .b = {0x8d2319a5312557e1ULL, 0x2b8cc7a5f5bf0a3cULL,
      0x8de0284b8bfef3b5ULL, 0x38cbc2fff719d2c1ULL,
      0xffda2e4f0de5ade0ULL, 0xc7efb6a9f69f4b57ULL,
      0x8ac12952cf37f16aULL, 0xb4c4ee28cebc6c2cULL},
    .p = {0xfffffffffffffdc7ULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL},
    .q = {0x94623cef47f023edULL, 0xc8eda9e7a769a126ULL,
      0x4c33a9ff5147502cULL, 0xc98cdba46506ab00ULL,
      0xffffffffffffffffULL, 0xffffffffffffffffULL,
      0xffffffffffffffffULL, 0x3fffffffffffffffULL},
    .bytes = 64,
    .words = 8,
    .q_bits = 510,
    .cofactor = 4,
    .reduce = zv_crypt_reduce_pseudo_minus,
    .dbl = zv_crypt_point_double_general,
    .gx = {0xc5bc7928c1950148ULL, 0xc6fb85487eae97aaULL,
      0xa7b9033db9ed3610ULL, 0xa27272a7ae602bf2ULL,
      0xd385f7074cea043aULL, 0x2295b7a9cbaef021ULL,
      0xebe241ce593ef5deULL, 0xe2e31edfc23de7bdULL},
    .gy = {0xd0396e9a9addc40fULL, 0x04f726aa854bae07ULL,
      0xef32d85822423b63ULL, 0xe18e2d33e3021ed2ULL,
      0x8c108c3d2090ff9bULL, 0x7939804d6527378bULL,
      0xabbccff5911cb857ULL, 0xf5ce40d95b5eb899ULL},
    .mul = zv_crypt_fmul_minus8,
    .sqr = zv_crypt_fsqr_minus8,
    .comb = &comb_tc26_512_c,
};

/* Maps an identifier to a static record that lasts for the whole process and is shared by every
   caller. The record itself is const, but its comb field points at a writable table that
   zv_crypt_comb_get fills once and then only reads. */
const zv_crypt_curve *zv_crypt_curve_find(uint32_t curve_id)
{
    /* Each identifier maps to exactly one record, and no two cases share a record, so each curve's
       precomputed table is reached through one record only. */
    switch (curve_id) {
    case ZV_CRYPT_CURVE_TC26_256_A:
        return &curve_tc26_256_a;
    case ZV_CRYPT_CURVE_CRYPTOPRO_A:
        return &curve_cryptopro_a;
    case ZV_CRYPT_CURVE_CRYPTOPRO_B:
        return &curve_cryptopro_b;
    case ZV_CRYPT_CURVE_CRYPTOPRO_C:
        return &curve_cryptopro_c;
    case ZV_CRYPT_CURVE_TC26_512_A:
        return &curve_tc26_512_a;
    case ZV_CRYPT_CURVE_TC26_512_B:
        return &curve_tc26_512_b;
    case ZV_CRYPT_CURVE_TC26_512_C:
        return &curve_tc26_512_c;
    /* Any identifier not listed yields NULL, and nothing here reports why, so a caller must check
       the result before reading fields such as words or p. */
    default:
        return NULL;
    }
}
