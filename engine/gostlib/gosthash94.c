/* GOST R 34.11-94. Blocks, H, Sigma and the length are 256-bit numbers with
 * input byte 0 least significant; the step function encrypts with GOST
 * 28147-89 under the parameter set's S-boxes. */
#include <string.h>

#include "engine/gostlib/ctx_internal.h"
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

/* Key generation constant C_3, least significant byte first (C_2 = C_4 = 0). */
static const uint8_t c3[32] = {
    0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00,
    0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0xff,
};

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

/* Table j substitutes byte j of the round input, rotation by 11 folded in. */
static void expand_sboxes(uint32_t tables[4][256], const sbox_set sboxes)
{
    for (unsigned j = 0; j < 4; j++) {
        for (unsigned x = 0; x < 256; x++) {
            uint32_t v = (uint32_t)(sboxes[2 * j + 1][x >> 4] << 4 | sboxes[2 * j][x & 15]) << (8 * j);
            tables[j][x] = v << 11 | v >> 21;
        }
    }
}

static uint32_t round_f(const uint32_t tables[4][256], uint32_t a)
{
    return tables[0][a & 0xff] | tables[1][(a >> 8) & 0xff] | tables[2][(a >> 16) & 0xff] |
           tables[3][a >> 24];
}

/* GOST 28147-89 encryption of one 8-byte block under s->key. */
static void encrypt_block(const zv_crypt_gosthash94_state *s, const uint8_t in[8], uint8_t out[8])
{
    uint32_t n1 = load32(in), n2 = load32(in + 4);

    for (int i = 0; i < 32; i += 2) {
        int k0 = i < 24 ? i % 8 : 7 - i % 8;
        int k1 = i < 24 ? (i + 1) % 8 : 7 - (i + 1) % 8;
        n2 ^= round_f(s->sbox, n1 + s->key[k0]);
        n1 ^= round_f(s->sbox, n2 + s->key[k1]);
    }
    store32(out, n2);
    store32(out + 4, n1);
}

/* A(Y): the 64-bit parts y1..y4 become y2, y3, y4, y1 ^ y2. */
static void transform_a(uint8_t y[32])
{
    uint8_t low[8];
    for (int i = 0; i < 8; i++)
        low[i] = y[i] ^ y[8 + i];
    memmove(y, y + 8, 24);
    memcpy(y + 24, low, 8);
}

/* P(Y): byte 8i + k goes to position i + 4k. */
static void transform_p(uint8_t out[32], const uint8_t in[32])
{
    for (int i = 0; i < 4; i++) {
        for (int k = 0; k < 8; k++)
            out[i + 4 * k] = in[8 * i + k];
    }
}

/* psi(Y): shifts out the lowest 16-bit word and puts y1^y2^y3^y4^y13^y16 on top. */
static void transform_psi(uint8_t y[32])
{
    uint8_t lo = y[0] ^ y[2] ^ y[4] ^ y[6] ^ y[24] ^ y[30];
    uint8_t hi = y[1] ^ y[3] ^ y[5] ^ y[7] ^ y[25] ^ y[31];
    memmove(y, y + 2, 30);
    y[30] = lo;
    y[31] = hi;
}

/* H = f(H, M) */
static void step(zv_crypt_gosthash94_state *s, const uint8_t m[32])
{
    uint8_t u[32], v[32], w[32], key[32], out[32];

    memcpy(u, s->h, 32);
    memcpy(v, m, 32);
    for (int j = 0; j < 4; j++) {
        if (j > 0) {
            transform_a(u);
            if (j == 2) {
                for (int i = 0; i < 32; i++)
                    u[i] ^= c3[i];
            }
            transform_a(v);
            transform_a(v);
        }
        for (int i = 0; i < 32; i++)
            w[i] = u[i] ^ v[i];
        transform_p(key, w);
        for (int i = 0; i < 8; i++)
            s->key[i] = load32(key + 4 * i);
        encrypt_block(s, s->h + 8 * j, out + 8 * j);
    }

    for (int i = 0; i < 12; i++)
        transform_psi(out);
    for (int i = 0; i < 32; i++)
        out[i] ^= m[i];
    transform_psi(out);
    for (int i = 0; i < 32; i++)
        out[i] ^= s->h[i];
    for (int i = 0; i < 61; i++)
        transform_psi(out);
    memcpy(s->h, out, 32);

    zv_crypt_wipe(u, sizeof(u));
    zv_crypt_wipe(v, sizeof(v));
    zv_crypt_wipe(w, sizeof(w));
    zv_crypt_wipe(key, sizeof(key));
    zv_crypt_wipe(out, sizeof(out));
    zv_crypt_wipe(s->key, sizeof(s->key));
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

static void process_block(zv_crypt_gosthash94_state *s, const uint8_t block[32])
{
    add_to_sigma(s->sigma, block);
    step(s, block);
}

static void reset(zv_crypt_gosthash94_state *s, const sbox_set sboxes)
{
    memset(s, 0, sizeof(*s));
    expand_sboxes(s->sbox, sboxes);
}

void zv_crypt_gosthash94_reset(void *state)
{
    reset(state, cryptopro_sboxes);
}

void zv_crypt_gosthash94_test_reset(void *state)
{
    reset(state, test_sboxes);
}

static void absorb_block(void *state, const uint8_t *block)
{
    process_block(state, block);
}

void zv_crypt_gosthash94_update(void *state, const uint8_t *data, size_t len)
{
    zv_crypt_gosthash94_state *s = state;
    s->length += len;
    zv_crypt_hash_absorb(s, absorb_block, s->buffer, &s->buffered, 32, data, len);
}

void zv_crypt_gosthash94_final(void *state, uint8_t *out)
{
    zv_crypt_gosthash94_state *s = state;
    uint8_t length_bits[32] = {0};
    uint8_t sigma[32];

    if (s->buffered > 0) {
        memset(s->buffer + s->buffered, 0, 32 - s->buffered);
        process_block(s, s->buffer);
    }
    uint64_t bits_low = s->length << 3;
    uint64_t bits_high = s->length >> 61;
    for (int i = 0; i < 8; i++) {
        length_bits[i] = (uint8_t)(bits_low >> (8 * i));
        length_bits[8 + i] = (uint8_t)(bits_high >> (8 * i));
    }
    memcpy(sigma, s->sigma, 32);
    step(s, length_bits);
    step(s, sigma);
    memcpy(out, s->h, 32);
    zv_crypt_wipe(sigma, sizeof(sigma));
    zv_crypt_wipe(s, sizeof(*s));
}
