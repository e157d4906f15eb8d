/* GOST 28147-89 (five S-box parameter sets) and Magma (GOST R 34.12-2015,
 * 64-bit block, the S-boxes of parameter set Z). Both share the masked key
 * schedule and the round tables; they differ only in byte order. Several
 * independent blocks (the counter modes' keystream) run side by side. */
#include <pthread.h>
#include <string.h>

#include "engine/gostlib/cipher_internal.h"

/* Eight 4-bit S-boxes per parameter set; row 0 substitutes the lowest nibble. */
static const uint8_t kSboxZ[8][16] = {
    {0xC, 0x4, 0x6, 0x2, 0xA, 0x5, 0xB, 0x9, 0xE, 0x8, 0xD, 0x7, 0x0, 0x3, 0xF, 0x1},
    {0x6, 0x8, 0x2, 0x3, 0x9, 0xA, 0x5, 0xC, 0x1, 0xE, 0x4, 0x7, 0xB, 0xD, 0x0, 0xF},
    {0xB, 0x3, 0x5, 0x8, 0x2, 0xF, 0xA, 0xD, 0xE, 0x1, 0x7, 0x4, 0xC, 0x9, 0x6, 0x0},
    {0xC, 0x8, 0x2, 0x1, 0xD, 0x4, 0xF, 0x6, 0x7, 0x0, 0xA, 0x5, 0x3, 0xE, 0x9, 0xB},
    {0x7, 0xF, 0x5, 0xA, 0x8, 0x1, 0x6, 0xD, 0x0, 0x9, 0x3, 0xE, 0xB, 0x4, 0x2, 0xC},
    {0x5, 0xD, 0xF, 0x6, 0x9, 0x2, 0xC, 0xA, 0xB, 0x7, 0x8, 0x1, 0x4, 0x3, 0xE, 0x0},
    {0x8, 0xE, 0x2, 0x5, 0x6, 0x9, 0x1, 0xC, 0xF, 0x4, 0xB, 0x0, 0xD, 0xA, 0x3, 0x7},
    {0x1, 0x7, 0xE, 0xD, 0x0, 0x5, 0x8, 0x3, 0x4, 0xF, 0xA, 0x6, 0x9, 0xC, 0xB, 0x2},
};

static const uint8_t kSboxA[8][16] = {
    {0x9, 0x6, 0x3, 0x2, 0x8, 0xB, 0x1, 0x7, 0xA, 0x4, 0xE, 0xF, 0xC, 0x0, 0xD, 0x5},
    {0x3, 0x7, 0xE, 0x9, 0x8, 0xA, 0xF, 0x0, 0x5, 0x2, 0x6, 0xC, 0xB, 0x4, 0xD, 0x1},
    {0xE, 0x4, 0x6, 0x2, 0xB, 0x3, 0xD, 0x8, 0xC, 0xF, 0x5, 0xA, 0x0, 0x7, 0x1, 0x9},
    {0xE, 0x7, 0xA, 0xC, 0xD, 0x1, 0x3, 0x9, 0x0, 0x2, 0xB, 0x4, 0xF, 0x8, 0x5, 0x6},
    {0xB, 0x5, 0x1, 0x9, 0x8, 0xD, 0xF, 0x0, 0xE, 0x4, 0x2, 0x3, 0xC, 0x7, 0xA, 0x6},
    {0x3, 0xA, 0xD, 0xC, 0x1, 0x2, 0x0, 0xB, 0x7, 0x5, 0x9, 0x4, 0x8, 0xF, 0xE, 0x6},
    {0x1, 0xD, 0x2, 0x9, 0x7, 0xA, 0x6, 0x0, 0x8, 0xC, 0x4, 0x5, 0xF, 0x3, 0xB, 0xE},
    {0xB, 0xA, 0xF, 0x5, 0x0, 0xC, 0xE, 0x8, 0x6, 0x2, 0x3, 0x9, 0x1, 0x7, 0xD, 0x4},
};

static const uint8_t kSboxB[8][16] = {
    {0x8, 0x4, 0xB, 0x1, 0x3, 0x5, 0x0, 0x9, 0x2, 0xE, 0xA, 0xC, 0xD, 0x6, 0x7, 0xF},
    {0x0, 0x1, 0x2, 0xA, 0x4, 0xD, 0x5, 0xC, 0x9, 0x7, 0x3, 0xF, 0xB, 0x8, 0x6, 0xE},
    {0xE, 0xC, 0x0, 0xA, 0x9, 0x2, 0xD, 0xB, 0x7, 0x5, 0x8, 0xF, 0x3, 0x6, 0x1, 0x4},
    {0x7, 0x5, 0x0, 0xD, 0xB, 0x6, 0x1, 0x2, 0x3, 0xA, 0xC, 0xF, 0x4, 0xE, 0x9, 0x8},
    {0x2, 0x7, 0xC, 0xF, 0x9, 0x5, 0xA, 0xB, 0x1, 0x4, 0x0, 0xD, 0x6, 0x8, 0xE, 0x3},
    {0x8, 0x3, 0x2, 0x6, 0x4, 0xD, 0xE, 0xB, 0xC, 0x1, 0x7, 0xF, 0xA, 0x0, 0x9, 0x5},
    {0x5, 0x2, 0xA, 0xB, 0x9, 0x1, 0xC, 0x3, 0x7, 0x4, 0xD, 0x0, 0x6, 0xF, 0x8, 0xE},
    {0x0, 0x4, 0xB, 0xE, 0x8, 0x3, 0x7, 0x1, 0xA, 0x2, 0x9, 0x6, 0xF, 0xD, 0x5, 0xC},
};

static const uint8_t kSboxC[8][16] = {
    {0x1, 0xB, 0xC, 0x2, 0x9, 0xD, 0x0, 0xF, 0x4, 0x5, 0x8, 0xE, 0xA, 0x7, 0x6, 0x3},
    {0x0, 0x1, 0x7, 0xD, 0xB, 0x4, 0x5, 0x2, 0x8, 0xE, 0xF, 0xC, 0x9, 0xA, 0x6, 0x3},
    {0x8, 0x2, 0x5, 0x0, 0x4, 0x9, 0xF, 0xA, 0x3, 0x7, 0xC, 0xD, 0x6, 0xE, 0x1, 0xB},
    {0x3, 0x6, 0x0, 0x1, 0x5, 0xD, 0xA, 0x8, 0xB, 0x2, 0x9, 0x7, 0xE, 0xF, 0xC, 0x4},
    {0x8, 0xD, 0xB, 0x0, 0x4, 0x5, 0x1, 0x2, 0x9, 0x3, 0xC, 0xE, 0x6, 0xF, 0xA, 0x7},
    {0xC, 0x9, 0xB, 0x1, 0x8, 0xE, 0x2, 0x4, 0x7, 0x3, 0x6, 0x5, 0xA, 0x0, 0xF, 0xD},
    {0xA, 0x9, 0x6, 0x8, 0xD, 0xE, 0x2, 0x0, 0xF, 0x3, 0x5, 0xB, 0x4, 0x1, 0xC, 0x7},
    {0x7, 0x4, 0x0, 0x5, 0xA, 0x2, 0xF, 0xE, 0xC, 0x6, 0x1, 0xB, 0xD, 0x9, 0x3, 0x8},
};

static const uint8_t kSboxD[8][16] = {
    {0xF, 0xC, 0x2, 0xA, 0x6, 0x4, 0x5, 0x0, 0x7, 0x9, 0xE, 0xD, 0x1, 0xB, 0x8, 0x3},
    {0xB, 0x6, 0x3, 0x4, 0xC, 0xF, 0xE, 0x2, 0x7, 0xD, 0x8, 0x0, 0x5, 0xA, 0x9, 0x1},
    {0x1, 0xC, 0xB, 0x0, 0xF, 0xE, 0x6, 0x5, 0xA, 0xD, 0x4, 0x8, 0x9, 0x3, 0x7, 0x2},
    {0x1, 0x5, 0xE, 0xC, 0xA, 0x7, 0x0, 0xD, 0x6, 0x2, 0xB, 0x4, 0x9, 0x3, 0xF, 0x8},
    {0x0, 0xC, 0x8, 0x9, 0xD, 0x2, 0xA, 0xB, 0x7, 0x3, 0x6, 0x5, 0x4, 0xE, 0xF, 0x1},
    {0x8, 0x0, 0xF, 0x3, 0x2, 0x5, 0xE, 0xB, 0x1, 0xA, 0x4, 0x7, 0xC, 0x9, 0xD, 0x6},
    {0x3, 0x0, 0x6, 0xF, 0x1, 0xE, 0x9, 0x2, 0xD, 0x8, 0xC, 0x4, 0xB, 0xA, 0x5, 0x7},
    {0x1, 0xA, 0x6, 0x8, 0xF, 0xB, 0x0, 0x4, 0xC, 0x3, 0x5, 0x9, 0x7, 0xD, 0x2, 0xE},
};

/* The round tables of each parameter set (Z, A, B, C, D), made once per
 * process and shared by every context. */
static uint32_t set_tables[5][4][256];
static pthread_once_t set_tables_once = PTHREAD_ONCE_INIT;

void zv_crypt_gost89_expand(uint32_t tables[4][256], const uint8_t sbox[8][16])
{
    for (int j = 0; j < 4; j++) {
        for (int x = 0; x < 256; x++) {
            uint32_t v = (uint32_t)(sbox[2 * j + 1][x >> 4] << 4 | sbox[2 * j][x & 15]) << (8 * j);
            tables[j][x] = v << 11 | v >> 21;
        }
    }
}

static void build_set_tables(void)
{
    zv_crypt_gost89_expand(set_tables[0], kSboxZ);
    zv_crypt_gost89_expand(set_tables[1], kSboxA);
    zv_crypt_gost89_expand(set_tables[2], kSboxB);
    zv_crypt_gost89_expand(set_tables[3], kSboxC);
    zv_crypt_gost89_expand(set_tables[4], kSboxD);
}

/* Masked schedule: a[i] = ~k_i - m1[i], b[i] = k_i - m2[i]; each round picks
 * one of the two forms by its selector (all ones: the a form). */
typedef struct gost89_schedule {
    const uint32_t (*t)[256]; /* the parameter set's shared tables */
    uint32_t a[8];
    uint32_t b[8];
    uint32_t m1[8];
    uint32_t m2[8];
    uint32_t sel[32];
} gost89_schedule;

static const uint8_t kEncryptOrder[32] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                                          0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};
static const uint8_t kDecryptOrder[32] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0,
                                          7, 6, 5, 4, 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0};

bool zv_crypt_alg_is_gost89(uint32_t alg)
{
    return alg >= ZV_CRYPT_ALG_GOST89_Z && alg <= ZV_CRYPT_ALG_GOST89_D;
}

static uint32_t load_le(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint32_t load_be(const uint8_t *p)
{
    return (uint32_t)p[3] | (uint32_t)p[2] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[0] << 24;
}

static void store_le(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

static void store_be(uint8_t *p, uint32_t v)
{
    p[3] = (uint8_t)v;
    p[2] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)(v >> 16);
    p[0] = (uint8_t)(v >> 24);
}

/* Per round, the selector and the key term in the form it picks:
 * zero: N + (b + m2); all ones: NOT((NOT N) + 1 + a + m1). Both give N + k_i;
 * a round computes sel ^ ((sel ^ N) + add). A block on its own (the serial
 * modes) keeps its halves masked between rounds instead: the half entering
 * round r is held as sel[r] ^ N and the other as sel[r + 1] ^ N', so a round
 * adds the key term to what it holds and takes the mask off once for the
 * lookups, and the masks of later rounds go on off the serial path
 * (remask). Made on the stack for the blocks of one call and wiped after
 * them; the schedule stays masked. */
typedef struct round_keys {
    uint32_t sel[32];
    uint32_t add[32];
    uint32_t remask[32]; /* sel[r] ^ sel[r + 2], no mask after the last round */
} round_keys;

static void prepare_rounds(const gost89_schedule *s, const uint8_t *order, int count, round_keys *rk)
{
    for (int r = 0; r < count; r++) {
        const uint32_t sel = s->sel[r], i = order[r];
        rk->sel[r] = sel;
        rk->add[r] = (sel & 1u) + ((sel & (s->a[i] + s->m1[i])) | (~sel & (s->b[i] + s->m2[i])));
    }
}

/* The round keys and the remasks, for blocks run on their own. */
static void prepare_serial(const gost89_schedule *s, const uint8_t *order, int count, round_keys *rk)
{
    prepare_rounds(s, order, count, rk);
    for (int r = 0; r < count; r++)
        rk->remask[r] = rk->sel[r] ^ (r + 2 < count ? rk->sel[r + 2] : 0u);
}

static inline uint32_t round_f(const uint32_t (*t)[256], uint32_t x)
{
    return t[3][x >> 24] | t[2][(x >> 16) & 0xff] | t[1][(x >> 8) & 0xff] | t[0][x & 0xff];
}

/* N + k_i for round r in the form its selector picks. */
static inline uint32_t keyed(const round_keys *rk, int r, uint32_t n)
{
    return rk->sel[r] ^ ((rk->sel[r] ^ n) + rk->add[r]);
}

/* Keeps the compiler from folding a partial sum back into one chain. */
#if defined(__GNUC__)
#define KEEP_SUM(v) __asm__("" : "+r"(v))
#else
#define KEEP_SUM(v) (void)0
#endif

/* One round of a block waiting on the last, on the masked pair (x, y) as
 * described at round_keys. The lookups (disjoint bits, so XOR is OR) are
 * summed as a tree, the two whose index takes one step to extract with y,
 * so the round ends one XOR after its slowest lookup. */
static inline void serial_round(const uint32_t (*t)[256], const round_keys *rk, int r, uint32_t *x, uint32_t *y)
{
    const uint32_t s = rk->sel[r] ^ (*x + rk->add[r]);
    uint32_t near = t[0][s & 0xff] ^ t[3][s >> 24] ^ *y;
    uint32_t far = t[1][(s >> 8) & 0xff] ^ t[2][(s >> 16) & 0xff];
    KEEP_SUM(near);
    KEEP_SUM(far);
    *y = *x ^ rk->remask[r];
    *x = near ^ far;
}

/* Rounds with a swap after each on count independent blocks side by side
 * (count at most 4); (n1, n2) in, the swapped pairs out. The blocks' rounds
 * interleave, so throughput counts here and not one block's latency. */
#define MAX_LANES 4
static inline void run_lanes(const uint32_t (*t)[256], const round_keys *rk, int rounds, uint32_t *n1, uint32_t *n2,
                             const int lanes)
{
    uint32_t a[MAX_LANES], b[MAX_LANES];
    for (int j = 0; j < lanes; j++) {
        a[j] = n1[j];
        b[j] = n2[j];
    }
    for (int r = 0; r < rounds; r++) {
#pragma GCC unroll 4
        for (int j = 0; j < lanes; j++) {
            uint32_t v = round_f(t, keyed(rk, r, a[j])) ^ b[j];
            b[j] = a[j];
            a[j] = v;
        }
    }
    for (int j = 0; j < lanes; j++) {
        n1[j] = a[j];
        n2[j] = b[j];
    }
}

/* One block through all its rounds, unrolled: the serial modes (CFB, the
 * MACs) wait for each block, so its latency is what they run at. */
static inline void run_block(const uint32_t (*t)[256], const round_keys *rk, const int rounds, uint32_t *n1,
                             uint32_t *n2)
{
    uint32_t x = *n1 ^ rk->sel[0], y = *n2 ^ rk->sel[1];
#pragma GCC unroll 32
    for (int r = 0; r < rounds; r++)
        serial_round(t, rk, r, &x, &y);
    *n1 = x;
    *n2 = y;
}

typedef enum { ORDER_GOST89, ORDER_MAGMA } byte_order;

/* GOST 28147-89: N1 = bytes 0..3, N2 = bytes 4..7, little-endian; out is
 * N2 || N1. Magma: the block is a big-endian number whose low half enters
 * the first round. */
static inline void load_block(byte_order bo, const uint8_t *p, uint32_t *n1, uint32_t *n2)
{
    *n1 = bo == ORDER_GOST89 ? load_le(p) : load_be(p + 4);
    *n2 = bo == ORDER_GOST89 ? load_le(p + 4) : load_be(p);
}

/* Stores the block whose halves came back from the rounds as (n1, n2). */
static inline void store_result(byte_order bo, uint8_t *p, uint32_t n1, uint32_t n2)
{
    if (bo == ORDER_GOST89) {
        store_le(p, n2);
        store_le(p + 4, n1);
    } else {
        store_be(p, n1);
        store_be(p + 4, n2);
    }
}

static void crypt_blocks(const zv_crypt_cipher *c, const uint8_t *order, const uint8_t *in, uint8_t *out,
                         size_t blocks, byte_order bo)
{
    const gost89_schedule *s = c->schedule;
    round_keys rk;
    uint32_t n1[MAX_LANES], n2[MAX_LANES];

    prepare_rounds(s, order, 32, &rk);
    while (blocks > 0) {
        const size_t lanes = blocks < MAX_LANES ? blocks : MAX_LANES;
        for (size_t j = 0; j < lanes; j++)
            load_block(bo, in + 8 * j, &n1[j], &n2[j]);
        if (lanes == MAX_LANES)
            run_lanes(s->t, &rk, 32, n1, n2, MAX_LANES);
        else
            for (size_t j = 0; j < lanes; j++)
                run_lanes(s->t, &rk, 32, n1 + j, n2 + j, 1);
        for (size_t j = 0; j < lanes; j++)
            store_result(bo, out + 8 * j, n1[j], n2[j]);
        in += 8 * lanes;
        out += 8 * lanes;
        blocks -= lanes;
    }
    zv_crypt_wipe(&rk, sizeof(rk));
    zv_crypt_wipe(n1, sizeof(n1));
    zv_crypt_wipe(n2, sizeof(n2));
}

static void g89_encrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    crypt_blocks(c, kEncryptOrder, in, out, 1, ORDER_GOST89);
}

static void g89_decrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    crypt_blocks(c, kDecryptOrder, in, out, 1, ORDER_GOST89);
}

static void g89_encrypt_blocks(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks)
{
    crypt_blocks(c, kEncryptOrder, in, out, blocks, ORDER_GOST89);
}

static void magma_encrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    crypt_blocks(c, kEncryptOrder, in, out, 1, ORDER_MAGMA);
}

static void magma_decrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    crypt_blocks(c, kDecryptOrder, in, out, 1, ORDER_MAGMA);
}

static void magma_encrypt_blocks(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks)
{
    crypt_blocks(c, kEncryptOrder, in, out, blocks, ORDER_MAGMA);
}

void zv_crypt_gost89_decrypt_blocks(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks)
{
    crypt_blocks(c, kDecryptOrder, in, out, blocks, c->alg == ZV_CRYPT_ALG_MAGMA ? ORDER_MAGMA : ORDER_GOST89);
}

/* CFB with an 8-byte register and full-block segments: R = c after each
 * block (the input block when decrypting). */
static void cfb_blocks(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks, bool decrypt,
                       byte_order bo)
{
    const gost89_schedule *s = c->schedule;
    round_keys rk;
    uint32_t r1, r2;
    prepare_serial(s, kEncryptOrder, 32, &rk);
    load_block(bo, c->reg, &r1, &r2);
    for (size_t b = 0; b < blocks; b++, in += 8, out += 8) {
        uint32_t p1, p2;
        load_block(bo, in, &p1, &p2);
        run_block(s->t, &rk, 32, &r1, &r2);
        /* The keystream's halves come back swapped; each lines up with the
         * half of the data block it is stored over. */
        const uint32_t c1 = p1 ^ r2, c2 = p2 ^ r1;
        store_result(bo, out, c2, c1);
        r1 = decrypt ? p1 : c1;
        r2 = decrypt ? p2 : c2;
    }
    store_result(bo, c->reg, r2, r1);
    zv_crypt_wipe(&rk, sizeof(rk));
}

void zv_crypt_gost89_cfb_blocks(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks, bool decrypt)
{
    cfb_blocks(c, in, out, blocks, decrypt, c->alg == ZV_CRYPT_ALG_MAGMA ? ORDER_MAGMA : ORDER_GOST89);
}

void zv_crypt_gost89_mac_rounds(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    const gost89_schedule *s = c->schedule;
    round_keys rk;
    uint32_t n1 = load_le(in), n2 = load_le(in + 4);
    prepare_serial(s, kEncryptOrder, 16, &rk);
    run_block(s->t, &rk, 16, &n1, &n2);
    store_le(out, n1);
    store_le(out + 4, n2);
    zv_crypt_wipe(&rk, sizeof(rk));
}

void zv_crypt_gost89_mac_blocks(zv_crypt_cipher *c, const uint8_t *data, size_t blocks)
{
    const gost89_schedule *s = c->schedule;
    round_keys rk;
    if (c->alg == ZV_CRYPT_ALG_MAGMA) {
        /* OMAC chaining: register = E(register ^ block), big-endian halves. */
        uint32_t n1 = load_be(c->reg + 4), n2 = load_be(c->reg);
        prepare_serial(s, kEncryptOrder, 32, &rk);
        for (size_t b = 0; b < blocks; b++, data += 8) {
            /* The output pair comes back as (low, high) = (n1, n2) swapped. */
            n1 ^= load_be(data + 4);
            n2 ^= load_be(data);
            run_block(s->t, &rk, 32, &n1, &n2);
            const uint32_t low = n2;
            n2 = n1;
            n1 = low;
        }
        store_be(c->reg, n2);
        store_be(c->reg + 4, n1);
    } else {
        uint32_t n1 = load_le(c->reg), n2 = load_le(c->reg + 4);
        prepare_serial(s, kEncryptOrder, 16, &rk);
        for (size_t b = 0; b < blocks; b++, data += 8) {
            n1 ^= load_le(data);
            n2 ^= load_le(data + 4);
            run_block(s->t, &rk, 16, &n1, &n2);
        }
        store_le(c->reg, n1);
        store_le(c->reg + 4, n2);
    }
    zv_crypt_wipe(&rk, sizeof(rk));
}

static zv_crypt_status set_key(zv_crypt_cipher *c, const uint8_t *key, uint32_t (*load)(const uint8_t *))
{
    gost89_schedule *s = c->schedule;
    if (c->rekey_count % 8 == 0) {
        uint8_t fresh[4 + 64];
        zv_crypt_status st = zv_crypt_random(c->ctx, fresh, sizeof fresh);
        if (st != ZV_CRYPT_OK) {
            zv_crypt_wipe(fresh, sizeof fresh);
            return st;
        }
        uint32_t bits = load_le(fresh);
        for (int r = 0; r < 32; r++)
            s->sel[r] = ((bits >> r) & 1u) ? 0u : ~0u;
        for (int i = 0; i < 8; i++) {
            s->m1[i] = load_le(fresh + 4 + 4 * i);
            s->m2[i] = load_le(fresh + 36 + 4 * i);
        }
        zv_crypt_wipe(fresh, sizeof fresh);
    }
    for (int i = 0; i < 8; i++) {
        uint32_t k = load(key + 4 * i);
        s->a[i] = ~k - s->m1[i];
        s->b[i] = k - s->m2[i];
        zv_crypt_wipe(&k, sizeof k);
    }
    return ZV_CRYPT_OK;
}

static zv_crypt_status g89_set_key(zv_crypt_cipher *c, const uint8_t *key)
{
    return set_key(c, key, load_le);
}

static zv_crypt_status magma_set_key(zv_crypt_cipher *c, const uint8_t *key)
{
    return set_key(c, key, load_be);
}

static void wipe_key(zv_crypt_cipher *c)
{
    gost89_schedule *s = c->schedule;
    zv_crypt_wipe(s->a, sizeof s->a);
    zv_crypt_wipe(s->b, sizeof s->b);
    zv_crypt_wipe(s->m1, sizeof s->m1);
    zv_crypt_wipe(s->m2, sizeof s->m2);
    zv_crypt_wipe(s->sel, sizeof s->sel);
}

static const uint32_t (*tables_for(uint32_t alg))[256]
{
    pthread_once(&set_tables_once, build_set_tables);
    switch (alg) {
    case ZV_CRYPT_ALG_GOST89_A: return set_tables[1];
    case ZV_CRYPT_ALG_GOST89_B: return set_tables[2];
    case ZV_CRYPT_ALG_GOST89_C: return set_tables[3];
    case ZV_CRYPT_ALG_GOST89_D: return set_tables[4];
    default: return set_tables[0]; /* Z, also Magma's */
    }
}

zv_crypt_status zv_crypt_gost89_bind(zv_crypt_cipher *c)
{
    gost89_schedule *s = zv_crypt_mem_alloc(c->ctx, sizeof(gost89_schedule));
    if (s == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    memset(s, 0, sizeof *s);
    s->t = tables_for(c->alg);
    const bool magma = c->alg == ZV_CRYPT_ALG_MAGMA;
    c->schedule = s;
    c->schedule_size = sizeof *s;
    c->set_key = magma ? magma_set_key : g89_set_key;
    c->encrypt_block = magma ? magma_encrypt : g89_encrypt;
    c->decrypt_block = magma ? magma_decrypt : g89_decrypt;
    c->encrypt_blocks = magma ? magma_encrypt_blocks : g89_encrypt_blocks;
    c->wipe_key = wipe_key;
    c->n = 8;
    return ZV_CRYPT_OK;
}
