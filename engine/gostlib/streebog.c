/* GOST R 34.11-2012 (Streebog). Numbers are eight 64-bit words, least
 * significant first; input byte 0 is the least significant byte, so the
 * standard's examples read in reverse byte order come out as published. */
#include <pthread.h>
#include <string.h>

#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/gost_pi.h"
#include "engine/gostlib/hash_internal.h"
#include "engine/gostlib/streebog_internal.h"

/* Iteration constants C_1..C_12, least significant word first. */
const uint64_t zv_crypt_streebog_c[12][8] = {
    {0xdd806559f2a64507ull, 0x05767436cc744d23ull, 0xa2422a08a460d315ull, 0x4b7ce09192676901ull,
     0x714eb88d7585c4fcull, 0x2f6a76432e45d016ull, 0xebcb2f81c0657c1full, 0xb1085bda1ecadae9ull},
    {0xe679047021b19bb7ull, 0x55dda21bd7cbcd56ull, 0x5cb561c2db0aa7caull, 0x9ab5176b12d69958ull,
     0x61d55e0f16b50131ull, 0xf3feea720a232b98ull, 0x4fe39d460f70b5d7ull, 0x6fa3b58aa99d2f1aull},
    {0x991e96f50aba0ab2ull, 0xc2b6f443867adb31ull, 0xc1c93a376062db09ull, 0xd3e20fe490359eb1ull,
     0xf2ea7514b1297b7bull, 0x06f15e5f529c1f8bull, 0x0a39fc286a3d8435ull, 0xf574dcac2bce2fc7ull},
    {0x220cbebc84e3d12eull, 0x3453eaa193e837f1ull, 0xd8b71333935203beull, 0xa9d72c82ed03d675ull,
     0x9d721cad685e353full, 0x488e857e335c3c7dull, 0xf948e1a05d71e4ddull, 0xef1fdfb3e81566d2ull},
    {0x601758fd7c6cfe57ull, 0x7a56a27ea9ea63f5ull, 0xdfff00b723271a16ull, 0xbfcd1747253af5a3ull,
     0x359e35d7800fffbdull, 0x7f151c1f1686104aull, 0x9a3f410c6ca92363ull, 0x4bea6bacad474799ull},
    {0xfa68407a46647d6eull, 0xbf71c57236904f35ull, 0x0af21f66c2bec6b6ull, 0xcffaa6b71c9ab7b4ull,
     0x187f9ab49af08ec6ull, 0x2d66c4f95142a46cull, 0x6fa4c33b7a3039c0ull, 0xae4faeae1d3ad3d9ull},
    {0x8886564d3a14d493ull, 0x3517454ca23c4af3ull, 0x06476983284a0504ull, 0x0992abc52d822c37ull,
     0xd3473e33197a93c9ull, 0x399ec6c7e6bf87c9ull, 0x51ac86febf240954ull, 0xf4c70e16eeaac5ecull},
    {0xa47f0dd4bf02e71eull, 0x36acc2355951a8d9ull, 0x69d18d2bd1a5c42full, 0xf4892bcb929b0690ull,
     0x89b4443b4ddbc49aull, 0x4eb7f8719c36de1eull, 0x03e7aa020c6e4141ull, 0x9b1f5b424d93c9a7ull},
    {0x7261445183235adbull, 0x0e38dc92cb1f2a60ull, 0x7b2b8a9aa6079c54ull, 0x800a440bdbb2ceb1ull,
     0x3cd955b7e00d0984ull, 0x3a7d3a1b25894224ull, 0x944c9ad8ec165fdeull, 0x378f5a541631229bull},
    {0x74b4c7fb98459cedull, 0x3698fad1153bb6c3ull, 0x7a1e6c303b7652f4ull, 0x9fe76702af69334bull,
     0x1fffe18a1b336103ull, 0x8941e71cff8a78dbull, 0x382ae548b2e4f3f3ull, 0xabbedea680056f52ull},
    {0x6bcaa4cd81f32d1bull, 0xdea2594ac06fd85dull, 0xefbacd1d7d476e98ull, 0x8a1d71efea48b9caull,
     0x2001802114846679ull, 0xd8fa6bbbebab0761ull, 0x3002c6cd635afe94ull, 0x7bcd9ed0efc889fbull},
    {0x48bc924af11bd720ull, 0xfaf417d5d9b21b99ull, 0xe71da4aa88e12852ull, 0x5d80ef9d1891cc86ull,
     0xf82012d430219f9bull, 0xcda43c32bcdf1d77ull, 0xd21380b00449b17aull, 0x378ee767f11631baull},
};


/* Rows of the linear map l; row 0 belongs to the most significant bit. */
static const uint64_t streebog_a[64] = {
    0x8e20faa72ba0b470ull, 0x47107ddd9b505a38ull, 0xad08b0e0c3282d1cull, 0xd8045870ef14980eull,
    0x6c022c38f90a4c07ull, 0x3601161cf205268dull, 0x1b8e0b0e798c13c8ull, 0x83478b07b2468764ull,
    0xa011d380818e8f40ull, 0x5086e740ce47c920ull, 0x2843fd2067adea10ull, 0x14aff010bdd87508ull,
    0x0ad97808d06cb404ull, 0x05e23c0468365a02ull, 0x8c711e02341b2d01ull, 0x46b60f011a83988eull,
    0x90dab52a387ae76full, 0x486dd4151c3dfdb9ull, 0x24b86a840e90f0d2ull, 0x125c354207487869ull,
    0x092e94218d243cbaull, 0x8a174a9ec8121e5dull, 0x4585254f64090fa0ull, 0xaccc9ca9328a8950ull,
    0x9d4df05d5f661451ull, 0xc0a878a0a1330aa6ull, 0x60543c50de970553ull, 0x302a1e286fc58ca7ull,
    0x18150f14b9ec46ddull, 0x0c84890ad27623e0ull, 0x0642ca05693b9f70ull, 0x0321658cba93c138ull,
    0x86275df09ce8aaa8ull, 0x439da0784e745554ull, 0xafc0503c273aa42aull, 0xd960281e9d1d5215ull,
    0xe230140fc0802984ull, 0x71180a8960409a42ull, 0xb60c05ca30204d21ull, 0x5b068c651810a89eull,
    0x456c34887a3805b9ull, 0xac361a443d1c8cd2ull, 0x561b0d22900e4669ull, 0x2b838811480723baull,
    0x9bcf4486248d9f5dull, 0xc3e9224312c8c1a0ull, 0xeffa11af0964ee50ull, 0xf97d86d98a327728ull,
    0xe4fa2054a80b329cull, 0x727d102a548b194eull, 0x39b008152acb8227ull, 0x9258048415eb419dull,
    0x492c024284fbaec0ull, 0xaa16012142f35760ull, 0x550b8e9e21f7a530ull, 0xa48b474f9ef5dc18ull,
    0x70a6a56e2440598eull, 0x3853dc371220a247ull, 0x1ca76e95091051adull, 0x0edd37c48a08a6d8ull,
    0x07e095624504536cull, 0x8d70c431ac02a736ull, 0xc83862965601dd1bull, 0x641c314b2b8ee083ull,
};

/* LPS as table lookups: lps_table[k][x] is l applied to pi(x) at byte row k. */
static uint64_t lps_table[8][256];
/* reset runs build_lps_table once per process through this flag, so the tables, the affine
   matrices and the compress pointer are ready before any block is compressed. */
static pthread_once_t lps_once = PTHREAD_ONCE_INIT;
/* Filled by build_lps_table: [k][b] is the 8 x 8 bit matrix taking input byte row k to output byte
   b of l, in the layout the AVX-512 affine instruction reads. */
uint64_t zv_crypt_streebog_affine[8][8];

/* The compression in use: AVX-512 where the processor has it. */
static void compress_generic(uint64_t h[8], const uint64_t n[8], const uint64_t m[8]);
/* Replaced by the AVX-512 routine only inside build_lps_table when the processor allows it, before
   any hash runs; both routines compute the same h. */
static void (*compress)(uint64_t h[8], const uint64_t n[8], const uint64_t m[8]) = compress_generic;

static void build_lps_table(void)
{
    /* Bit b of pi(x) at byte row k is input bit 8k + b, and its row in streebog_a is 63 - 8k - b
       because row 0 belongs to the top bit. Since l is linear, the XOR of the rows of the set bits
       is l of that byte alone. For example, pi(x) = 0x01 at k = 0 gives row 63. */
    for (int k = 0; k < 8; k++) {
        for (int x = 0; x < 256; x++) {
            uint8_t s = zv_crypt_gost_pi[x];
            uint64_t v = 0;
            for (int b = 0; b < 8; b++) {
                if (s & (1u << b))
                    v ^= streebog_a[63 - 8 * k - b];
            }
            lps_table[k][x] = v;
        }
    }
    /* Output bit c of byte b from input bit d of byte k: bit 8b + c of the
     * row of l for input bit 8k + d; the instruction reads the row of
     * output bit c from byte 7 - c. */
    for (int k = 0; k < 8; k++) {
        /* Bit 8(7 - c) + d of m is set when input bit 8k + d of l changes output bit 8b + c,
           placing output bit c's row in byte 7 - c as the comment above describes. */
        for (int b = 0; b < 8; b++) {
            uint64_t m = 0;
            for (int c = 0; c < 8; c++)
                for (int d = 0; d < 8; d++)
                    if ((streebog_a[63 - 8 * k - d] >> (8 * b + c)) & 1)
                        m |= (uint64_t)1 << (8 * (7 - c) + d);
            zv_crypt_streebog_affine[k][b] = m;
        }
    }
    /* The AVX-512 constants are prepared before compress is switched, so the routine never runs
       with unfilled gather or transposed constants. */
    if (zv_crypt_streebog_avx512_usable()) {
        zv_crypt_streebog_avx512_prepare();
        compress = zv_crypt_streebog_compress_avx512;
    }
}

/* out = LPS(a XOR b), unrolled: input word j's bytes go through row j's
 * table, byte i into output word i. The input word is rotated a byte at a
 * time so each byte is at the bottom when its turn comes. */
#define LPS_XOR(out, a, b)                                                                              \
    do {                                                                                               \
        uint64_t o0_ = 0, o1_ = 0, o2_ = 0, o3_ = 0, o4_ = 0, o5_ = 0, o6_ = 0, o7_ = 0, x_;            \
        LPS_COLUMN(a, b, 0);                                                                           \
        LPS_COLUMN(a, b, 1);                                                                           \
        LPS_COLUMN(a, b, 2);                                                                           \
        LPS_COLUMN(a, b, 3);                                                                           \
        LPS_COLUMN(a, b, 4);                                                                           \
        LPS_COLUMN(a, b, 5);                                                                           \
        LPS_COLUMN(a, b, 6);                                                                           \
        LPS_COLUMN(a, b, 7);                                                                           \
        (out)[0] = o0_;                                                                                \
        (out)[1] = o1_;                                                                                \
        (out)[2] = o2_;                                                                                \
        (out)[3] = o3_;                                                                                \
        (out)[4] = o4_;                                                                                \
        (out)[5] = o5_;                                                                                \
        (out)[6] = o6_;                                                                                \
        (out)[7] = o7_;                                                                                \
    } while (0)
/* Input word j goes through table j, and its byte i, brought to the bottom by i rotations, is
   added into output word i. This placement performs P: byte i of word j becomes byte j of word i. */
#define LPS_COLUMN(a, b, j)                                                                            \
    do {                                                                                               \
        x_ = (a)[j] ^ (b)[j];                                                                          \
        o0_ ^= lps_table[j][(uint8_t)x_];                                                              \
        x_ = zv_crypt_ror8(x_);                                                                                 \
        o1_ ^= lps_table[j][(uint8_t)x_];                                                              \
        x_ = zv_crypt_ror8(x_);                                                                                 \
        o2_ ^= lps_table[j][(uint8_t)x_];                                                              \
        x_ = zv_crypt_ror8(x_);                                                                                 \
        o3_ ^= lps_table[j][(uint8_t)x_];                                                              \
        x_ = zv_crypt_ror8(x_);                                                                                 \
        o4_ ^= lps_table[j][(uint8_t)x_];                                                              \
        x_ = zv_crypt_ror8(x_);                                                                                 \
        o5_ ^= lps_table[j][(uint8_t)x_];                                                              \
        x_ = zv_crypt_ror8(x_);                                                                                 \
        o6_ ^= lps_table[j][(uint8_t)x_];                                                              \
        x_ = zv_crypt_ror8(x_);                                                                                 \
        o7_ ^= lps_table[j][(uint8_t)x_];                                                              \
    } while (0)

/* Adds modulo 2^512. The carry out of word i comes from either the word sum or the added carry;
   both cannot occur at once, and a carry out of word 7 is dropped. */
static void add512(uint64_t acc[8], const uint64_t b[8])
{
    uint64_t carry = 0;
    for (int i = 0; i < 8; i++) {
        uint64_t sum = acc[i] + b[i];
        uint64_t c1 = sum < acc[i];
        uint64_t total = sum + carry;
        carry = c1 | (total < sum);
        acc[i] = total;
    }
}

/* Adds a value below 2^64 and stops as soon as no carry remains; a carry past word 7 is dropped. */
static void add512_small(uint64_t acc[8], uint64_t value)
{
    for (int i = 0; i < 8 && value != 0; i++) {
        uint64_t sum = acc[i] + value;
        value = sum < acc[i];
        acc[i] = sum;
    }
}

/* Byte 8i + j becomes bits 8j..8j+7 of word i. On a little-endian host memcpy yields exactly that;
   elsewhere the bytes are assembled by hand. Bytes 01 00 00 … give m[0] = 1. */
static void load_block(uint64_t m[8], const uint8_t *bytes)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(m, bytes, 64);
#else
    for (int i = 0; i < 8; i++) {
        uint64_t w = 0;
        for (int j = 7; j >= 0; j--)
            w = (w << 8) | bytes[8 * i + j];
        m[i] = w;
    }
#endif
}


/* h = g_N(h, m). Round i's data step t_i = LPS(K_i ^ t_(i-1)) and key step
 * K_(i+1) = LPS(K_i ^ C_i) depend only on K_i, so they run side by side. */
static void compress_generic(uint64_t h[8], const uint64_t n[8], const uint64_t m[8])
{
    /* The three buffers rotate by pointer instead of copying. Each round writes the next data step
       into u and the next key into t; then k takes the new key, t the data and u the old key as
       scratch. After 12 rounds t holds the data and k the last key. */
    uint64_t w[3][8];
    uint64_t *k = w[0], *t = w[1], *u = w[2];

    /* The first round key K_1 = LPS(h XOR N). */
    LPS_XOR(k, h, n);
    memcpy(t, m, sizeof(w[1]));
    for (int i = 0; i < 12; i++) {
        /* The data step reads t before the next line overwrites t with the new key, so the order
           of these two lines matters. */
        LPS_XOR(u, k, t);
        LPS_XOR(t, k, zv_crypt_streebog_c[i]);
        uint64_t *key = t;
        t = u;
        u = k;
        k = key;
    }
    /* XORing the last key k into t finishes E, and h ^= E ^ m is g_N's feed-forward. */
    for (int i = 0; i < 8; i++)
        h[i] ^= t[i] ^ k[i] ^ m[i];
    /* The round keys are derived from h, so all three buffers are wiped. */
    zv_crypt_wipe(w, sizeof(w));
}

/* One full 64-byte block: compress with the current N, then advance N by 512 bits and add the
   block to sigma modulo 2^512. N is used before it is advanced. */
static void process_block(zv_crypt_streebog_state *s, const uint8_t *block)
{
    uint64_t m[8];

    load_block(m, block);
    compress(s->h, s->n, m);
    add512_small(s->n, 512);
    add512(s->sigma, m);
}

/* The table set-up runs before the state is used. The 512-bit digest starts from h = 0, and the
   256-bit one from every byte of h set to 0x01. */
static void reset(zv_crypt_streebog_state *s, bool is512)
{
    pthread_once(&lps_once, build_lps_table);
    memset(s, 0, sizeof(*s));
    s->is512 = is512;
    if (!is512)
        memset(s->h, 0x01, sizeof(s->h));
}

void zv_crypt_streebog256_reset(void *state)
{
    reset(state, false);
}

void zv_crypt_streebog512_reset(void *state)
{
    reset(state, true);
}

static void absorb_block(void *state, const uint8_t *block)
{
    process_block(state, block);
}

void zv_crypt_streebog_update(void *state, const uint8_t *data, size_t len)
{
    zv_crypt_streebog_state *s = state;
    /* Full 64-byte blocks reach absorb_block through the shared helper, while s->buffer and
       s->buffered keep a partial tail between calls for final. */
    zv_crypt_hash_absorb(s, absorb_block, s->buffer, &s->buffered, 64, data, len);
}

/* The output size comes from the kind's function, not the state's flag, so a
 * final on a zeroed state still writes the whole digest. */
static void final(zv_crypt_streebog_state *s, bool is512, uint8_t *out)
{
    static const uint64_t zero[8];
    uint64_t m[8];

    /* Padding: the tail is zero-filled and 0x01 is placed right after the data. With 3 bytes held,
       bytes 0–2 are data, byte 3 is 0x01 and the rest are zero. s->buffered must be below 64 here. */
    memset(s->buffer + s->buffered, 0, 64 - s->buffered);
    s->buffer[s->buffered] = 0x01;
    load_block(m, s->buffer);
    compress(s->h, s->n, m);
    /* N grows by the tail's length in bits, for example 24 for 3 bytes, or 0 for an empty tail. */
    add512_small(s->n, 8u * (uint64_t)s->buffered);
    add512(s->sigma, m);
    /* Two final compressions with N = 0: first over the length counter N, then over the checksum
       sigma. */
    compress(s->h, zero, s->n);
    compress(s->h, zero, s->sigma);

    /* A 256-bit digest is the upper half of h, words 4 to 7, giving 32 bytes; each word is written
       least significant byte first. */
    int first = is512 ? 0 : 4;
    for (int i = first; i < 8; i++) {
        for (int j = 0; j < 8; j++)
            *out++ = (uint8_t)(s->h[i] >> (8 * j));
    }
    zv_crypt_wipe(m, sizeof(m));
    /* The whole state is zeroed, so it must be reset before it hashes again. */
    zv_crypt_wipe(s, sizeof(*s));
}

void zv_crypt_streebog256_final(void *state, uint8_t *out)
{
    final(state, false, out);
}

void zv_crypt_streebog512_final(void *state, uint8_t *out)
{
    final(state, true, out);
}
