/* GOST R 34.11-94. Blocks, H, Sigma and the length are 256-bit numbers with
 * input byte 0 least significant; the step function encrypts with GOST
 * 28147-89 under the parameter set's S-boxes (four independent encryptions
 * side by side) and mixes with psi^12, psi and psi^61 in closed form. */
#include <pthread.h>
#include <string.h>

#include "engine/gostlib/cipher_internal.h"
#include "engine/gostlib/hash_internal.h"

/* Eight 4-bit S-boxes; row 0 substitutes the least significant nibble. */
typedef uint8_t sbox_set[8][16];

static const sbox_set cryptopro_sboxes = {
    {10, 4, 5, 6, 8, 1, 3, 7, 13, 12, 14, 0, 9, 2, 11, 15},
    {5, 15, 4, 0, 2, 13, 11, 9, 1, 7, 6, 3, 12, 14, 10, 8},
    {7, 15, 12, 14, 9, 4, 1, 0, 3, 11, 5, 2, 6, 10, 8, 13},
    {4, 10, 7, 12, 0, 15, 2, 8, 14, 1, 6, 5, 13, 11, 9, 3},
    {7, 6, 4, 11, 9, 12, 2, 10, 1, 8, 0, 14, 15, 13, 3, 5},
    {7, 6, 2, 4, 13, 9, 15, 0, 10, 1, 5, 11, 8, 14, 12, 3},
    {13, 14, 4, 1, 7, 0, 5, 10, 3, 12, 8, 15, 6, 2, 9, 11},
    {1, 3, 10, 9, 5, 11, 4, 15, 8, 6, 7, 14, 13, 0, 2, 12},
};

static const sbox_set test_sboxes = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

/* Key generation constant C_3 as four little-endian 64-bit words (C_2 = C_4 = 0). */
static const uint64_t c3[4] = {
    0xff00ff00ff00ff00ull, 0x00ff00ff00ff00ffull, 0xff0000ff00ffff00ull, 0xff00ffff000000ffull,
};

/* psi^12 and psi^61 as 16 x 16 matrices over 16-bit words: bit j of row i
 * says whether input word j enters output word i (word 0 lowest). psi moves
 * every word down one place and puts y1 ^ y2 ^ y3 ^ y4 ^ y13 ^ y16 on top. */
static const uint16_t psi12[16] = {0x1000, 0x2000, 0x4000, 0x8000, 0x900f, 0xb011, 0xf02d, 0x7055,
                                   0xe0aa, 0x515b, 0xa2b6, 0xd563, 0x3ac9, 0x7592, 0xeb24, 0x4647};
static const uint16_t psi61[16] = {0xec8a, 0x491b, 0x9236, 0xb463, 0xf8c9, 0x619d, 0xc33a, 0x167b,
                                   0x2cf6, 0x59ec, 0xb3d8, 0xf7bf, 0x7f71, 0xfee2, 0x6dcb, 0xdb96};

/* out = matrix times y; with the matrix a constant the unrolled loops leave
 * only the XORs of its ones. */
static inline __attribute__((always_inline)) void psi_power(uint16_t out[16], const uint16_t y[16],
                                                            const uint16_t matrix[16])
{
#pragma GCC unroll 16
    for (int i = 0; i < 16; i++) {
        uint16_t acc = 0;
#pragma GCC unroll 16
        for (int j = 0; j < 16; j++)
            if ((matrix[i] >> j) & 1)
                acc ^= y[j];
        out[i] = acc;
    }
}

/* Little-endian words of n bytes. */
static void load_words(uint64_t *out, const uint8_t *p, size_t words)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(out, p, 8 * words);
#else
    for (size_t w = 0; w < words; w++) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; i--)
            v = (v << 8) | p[8 * w + i];
        out[w] = v;
    }
#endif
}

static uint32_t load32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void store32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

/* Key K = P(W): key byte i + 4k is byte k of word i, so key word m takes
 * byte m of each of the four words. */
static void transform_p(uint32_t key[8], const uint64_t w[4])
{
    uint8_t bytes[32];
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 8; k++)
            bytes[i + 4 * k] = (uint8_t)(w[i] >> (8 * k));
    for (int m = 0; m < 8; m++)
        key[m] = load32(bytes + 4 * m);
}

/* A(Y): the 64-bit parts y1..y4 become y2, y3, y4, y1 ^ y2. */
static void transform_a(uint64_t y[4])
{
    uint64_t low = y[0] ^ y[1];
    y[0] = y[1];
    y[1] = y[2];
    y[2] = y[3];
    y[3] = low;
}

static inline uint32_t round_f(const uint32_t (*t)[256], uint32_t a)
{
    return t[0][a & 0xff] | t[1][(a >> 8) & 0xff] | t[2][(a >> 16) & 0xff] | t[3][a >> 24];
}

/* The four GOST 28147-89 encryptions of a step, H's four parts under their
 * own keys, side by side: s[j] = E(key[j], h[j]). */
static void encrypt4(const uint32_t (*t)[256], const uint32_t key[4][8], const uint64_t h[4], uint64_t s[4])
{
    uint32_t n1[4], n2[4];
    for (int j = 0; j < 4; j++) {
        n1[j] = (uint32_t)h[j];
        n2[j] = (uint32_t)(h[j] >> 32);
    }
    for (int i = 0; i < 32; i += 2) {
        const int k0 = i < 24 ? i % 8 : 7 - i % 8;
        const int k1 = i < 24 ? (i + 1) % 8 : 7 - (i + 1) % 8;
#pragma GCC unroll 4
        for (int j = 0; j < 4; j++)
            n2[j] ^= round_f(t, n1[j] + key[j][k0]);
#pragma GCC unroll 4
        for (int j = 0; j < 4; j++)
            n1[j] ^= round_f(t, n2[j] + key[j][k1]);
    }
    for (int j = 0; j < 4; j++)
        s[j] = (uint64_t)n1[j] << 32 | n2[j];
}

static void to_words16(uint16_t out[16], const uint64_t in[4])
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(out, in, 32);
#else
    for (int i = 0; i < 16; i++)
        out[i] = (uint16_t)(in[i / 4] >> (16 * (i % 4)));
#endif
}

/* All-zero tables: what a state zeroed by final computes with until reset. */
static const uint32_t zero_tables[4][256];

/* Temporaries of the step, kept by the caller and wiped once per call. */
typedef struct step_scratch {
    uint64_t u[4], v[4], w[4], h[4], enc[4];
    uint32_t key[4][8];
    uint16_t sw[16], mw[16], hw[16], x[16], y[16];
} step_scratch;

/* H = f(H, M) */
static void step(zv_crypt_gosthash94_state *s, const uint8_t m[32], step_scratch *z)
{
    const uint32_t (*t)[256] = s->sbox != NULL ? s->sbox : zero_tables;

    load_words(z->h, s->h, 4);
    load_words(z->v, m, 4);
    memcpy(z->u, z->h, sizeof(z->u));
    to_words16(z->mw, z->v);
    for (int j = 0; j < 4; j++) {
        if (j > 0) {
            transform_a(z->u);
            if (j == 2)
                for (int i = 0; i < 4; i++)
                    z->u[i] ^= c3[i];
            transform_a(z->v);
            transform_a(z->v);
        }
        for (int i = 0; i < 4; i++)
            z->w[i] = z->u[i] ^ z->v[i];
        transform_p(z->key[j], z->w);
    }
    encrypt4(t, z->key, z->h, z->enc);

    /* H = psi^61(H ^ psi(M ^ psi^12(S))) */
    to_words16(z->sw, z->enc);
    to_words16(z->hw, z->h);
    psi_power(z->x, z->sw, psi12);
    for (int i = 0; i < 16; i++)
        z->x[i] ^= z->mw[i];
    const uint16_t top = z->x[0] ^ z->x[1] ^ z->x[2] ^ z->x[3] ^ z->x[12] ^ z->x[15];
    for (int i = 0; i < 15; i++)
        z->y[i] = z->x[i + 1] ^ z->hw[i];
    z->y[15] = top ^ z->hw[15];
    psi_power(z->x, z->y, psi61);
    for (int i = 0; i < 32; i++)
        s->h[i] = (uint8_t)(z->x[i / 2] >> (8 * (i % 2)));
}

/* Sigma = Sigma + M modulo 2^256, as eight little-endian 32-bit words. */
static void add_to_sigma(uint8_t sigma[32], const uint8_t m[32])
{
    uint64_t carry = 0;
    for (int i = 0; i < 32; i += 4) {
        uint64_t sum = (uint64_t)load32(sigma + i) + load32(m + i) + carry;
        store32(sigma + i, (uint32_t)sum);
        carry = sum >> 32;
    }
}

static void process_block(zv_crypt_gosthash94_state *s, const uint8_t block[32], step_scratch *z)
{
    add_to_sigma(s->sigma, block);
    step(s, block, z);
}

/* The round tables of the two parameter sets, made once per process. */
static uint32_t cryptopro_tables[4][256], test_tables[4][256];
static pthread_once_t tables_once = PTHREAD_ONCE_INIT;

static void build_tables(void)
{
    zv_crypt_gost89_expand(cryptopro_tables, cryptopro_sboxes);
    zv_crypt_gost89_expand(test_tables, test_sboxes);
}

static void reset(zv_crypt_gosthash94_state *s, const uint32_t (*tables)[256])
{
    memset(s, 0, sizeof(*s));
    s->sbox = tables;
}

void zv_crypt_gosthash94_reset(void *state)
{
    pthread_once(&tables_once, build_tables);
    reset(state, cryptopro_tables);
}

void zv_crypt_gosthash94_test_reset(void *state)
{
    pthread_once(&tables_once, build_tables);
    reset(state, test_tables);
}

/* What the block function of an update needs: the state and the scratch. */
typedef struct absorb_target {
    zv_crypt_gosthash94_state *s;
    step_scratch z;
} absorb_target;

static void absorb_block(void *target, const uint8_t *block)
{
    absorb_target *t = target;
    process_block(t->s, block, &t->z);
}

void zv_crypt_gosthash94_update(void *state, const uint8_t *data, size_t len)
{
    absorb_target t = {.s = state};
    t.s->length += len;
    zv_crypt_hash_absorb(&t, absorb_block, t.s->buffer, &t.s->buffered, 32, data, len);
    zv_crypt_wipe(&t.z, sizeof(t.z));
}

void zv_crypt_gosthash94_final(void *state, uint8_t *out)
{
    zv_crypt_gosthash94_state *s = state;
    uint8_t length_bits[32] = {0};
    uint8_t sigma[32];

    step_scratch z;
    if (s->buffered > 0) {
        memset(s->buffer + s->buffered, 0, 32 - s->buffered);
        process_block(s, s->buffer, &z);
    }
    uint64_t bits_low = s->length << 3;
    uint64_t bits_high = s->length >> 61;
    for (int i = 0; i < 8; i++) {
        length_bits[i] = (uint8_t)(bits_low >> (8 * i));
        length_bits[8 + i] = (uint8_t)(bits_high >> (8 * i));
    }
    memcpy(sigma, s->sigma, 32);
    step(s, length_bits, &z);
    step(s, sigma, &z);
    memcpy(out, s->h, 32);
    zv_crypt_wipe(sigma, sizeof(sigma));
    zv_crypt_wipe(&z, sizeof(z));
    zv_crypt_wipe(s, sizeof(*s));
}
