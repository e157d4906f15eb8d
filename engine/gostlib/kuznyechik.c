/* Kuznyechik (GOST R 34.12-2015, 128-bit block). Blocks and keys are byte
 * strings in the order of the standard's examples. The cipher contexts keep
 * every round key XORed with a random mask of its own; the random generator
 * uses the plain schedule. */
#include <pthread.h>
#include <string.h>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "engine/gostlib/cipher_internal.h"
#include "engine/gostlib/gost_pi.h"

/* 16-byte alignment lets table_pass use aligned SSE loads on the tables. */
typedef struct kuz_block {
    uint64_t w[2];
} __attribute__((aligned(16))) kuz_block;

/* Coefficients of the linear map l, first byte of the block first. */
static const uint8_t kLinear[16] = {148, 32, 133, 16, 194, 192, 1, 251, 1, 192, 194, 16, 133, 32, 148, 1};

/* Inverse of zv_crypt_gost_pi, filled by build_tables. */
static uint8_t pi_inv[256];
static kuz_block ls_table[16][256];  /* L(S(b) at byte j) */
static kuz_block ils_table[16][256]; /* L^-1(S^-1(b) at byte j) */
/* Entry i holds the constant for i + 1: the vector with i + 1 in its last byte, passed through L. */
static kuz_block round_consts[32];   /* C_i = L(i) */
static pthread_once_t tables_once = PTHREAD_ONCE_INIT;

/* Shift-and-add product in GF(2^8): a is doubled for each bit of b, and its top bit is folded back
   with 0xC3. Example: gf_mul(0x80, 2) skips bit 0 and doubles 0x80 to 0xC3, then adds that for bit
   1, giving 0xC3. */
static uint8_t gf_mul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b != 0) {
        if (b & 1)
            r ^= a;
        a = (uint8_t)((a << 1) ^ ((a & 0x80) ? 0xC3 : 0));
        b >>= 1;
    }
    return r;
}

/* Weighted sum of the sixteen bytes with the kLinear coefficients. */
static uint8_t linear_sum(const uint8_t a[16])
{
    uint8_t x = 0;
    for (int i = 0; i < 16; i++)
        x ^= gf_mul(a[i], kLinear[i]);
    return x;
}

/* Sixteen steps, each shifting every byte up one place, dropping a[15] and writing the weighted
   sum into a[0]. */
static void apply_l(uint8_t a[16])
{
    for (int round = 0; round < 16; round++) {
        uint8_t x = linear_sum(a);
        memmove(a + 1, a, 15);
        a[0] = x;
    }
}

static void apply_l_inv(uint8_t a[16])
{
    for (int round = 0; round < 16; round++) {
        uint8_t first = a[0];
        memmove(a, a + 1, 15);
        a[15] = first;
        /* Undoes one forward step. After the rotation the old sum sits in a[15]. Because
           kLinear[15] is 1, the weighted sum of the rotated bytes equals the byte the forward step
           dropped. */
        a[15] = linear_sum(a);
    }
}

/* L is linear over GF(2^8): L(v at byte j) = v times L(1 at byte j), so each
 * table row is one image of L scaled bytewise. */
static void build_tables(void)
{
    uint8_t col[16][16], icol[16][16];
    for (int i = 0; i < 256; i++)
        pi_inv[zv_crypt_gost_pi[i]] = (uint8_t)i;
    /* col[j] holds L of the unit vector at byte j, and icol[j] holds its L^-1 image. */
    for (int j = 0; j < 16; j++) {
        memset(col[j], 0, 16);
        col[j][j] = 1;
        memcpy(icol[j], col[j], 16);
        apply_l(col[j]);
        apply_l_inv(icol[j]);
    }
    for (int j = 0; j < 16; j++) {
        for (int b = 0; b < 256; b++) {
            uint8_t blk[16], iblk[16];
            for (int k = 0; k < 16; k++) {
                /* ls_table[j][b] is pi[b] times L(e_j) bytewise, and ils_table[j][b] is pi_inv[b]
                   times L^-1(e_j). Summing one row per byte position therefore applies S then L,
                   or S^-1 then L^-1. */
                blk[k] = gf_mul(zv_crypt_gost_pi[b], col[j][k]);
                iblk[k] = gf_mul(pi_inv[b], icol[j][k]);
            }
            memcpy(&ls_table[j][b], blk, 16);
            memcpy(&ils_table[j][b], iblk, 16);
        }
    }
    for (int i = 0; i < 32; i++) {
        uint8_t blk[16] = {0};
        blk[15] = (uint8_t)(i + 1);
        apply_l(blk);
        memcpy(&round_consts[i], blk, 16);
    }
}

static void ensure_tables(void)
{
    /* pthread_once builds the tables exactly once, even with concurrent first callers. */
    pthread_once(&tables_once, build_tables);
}

static inline void xor_into(kuz_block *x, const kuz_block *y)
{
    x->w[0] ^= y->w[0];
    x->w[1] ^= y->w[1];
}

/* A block in flight: an SSE register on x86-64, two words elsewhere. */
#if defined(__x86_64__)
typedef __m128i kuz_vec;

static inline kuz_vec vload(const void *p)
{
    return _mm_loadu_si128((const __m128i *)p);
}

static inline void vstore(void *p, kuz_vec v)
{
    _mm_storeu_si128((__m128i *)p, v);
}

static inline kuz_vec vxor(kuz_vec a, kuz_vec b)
{
    return _mm_xor_si128(a, b);
}

/* Adds the row-j entry for the low byte of half, then moves half on with zv_crypt_ror8 for the
   next row. */
#define PASS_STEP(acc, j, half)                                                                     \
    do {                                                                                           \
        acc = _mm_xor_si128(acc, _mm_load_si128((const __m128i *)&table[j][(uint8_t)half]));      \
        half = zv_crypt_ror8(half);                                                                \
    } while (0)

/* The sixteen lookups of one round, each a 16-byte load folded into the sum. */
static inline kuz_vec table_pass(const kuz_block table[16][256], kuz_vec x)
{
    /* lo carries bytes 0 to 7 and hi carries bytes 8 to 15. Accumulator a sums rows 0 to 7 and b
       sums rows 8 to 15, as two independent chains joined at the end. */
    uint64_t lo = (uint64_t)_mm_cvtsi128_si64(x), hi = (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x));
    __m128i a = _mm_load_si128((const __m128i *)&table[0][(uint8_t)lo]);
    __m128i b = _mm_load_si128((const __m128i *)&table[8][(uint8_t)hi]);
    lo = zv_crypt_ror8(lo);
    hi = zv_crypt_ror8(hi);
    PASS_STEP(a, 1, lo);
    PASS_STEP(b, 9, hi);
    PASS_STEP(a, 2, lo);
    PASS_STEP(b, 10, hi);
    PASS_STEP(a, 3, lo);
    PASS_STEP(b, 11, hi);
    PASS_STEP(a, 4, lo);
    PASS_STEP(b, 12, hi);
    PASS_STEP(a, 5, lo);
    PASS_STEP(b, 13, hi);
    PASS_STEP(a, 6, lo);
    PASS_STEP(b, 14, hi);
    /* The last row of each half needs no further rotation. */
    a = _mm_xor_si128(a, _mm_load_si128((const __m128i *)&table[7][(uint8_t)lo]));
    b = _mm_xor_si128(b, _mm_load_si128((const __m128i *)&table[15][(uint8_t)hi]));
    return _mm_xor_si128(a, b);
}
#else
typedef kuz_block kuz_vec;

static inline kuz_vec vload(const void *p)
{
    kuz_vec v;
    memcpy(&v, p, 16);
    return v;
}

static inline void vstore(void *p, kuz_vec v)
{
    memcpy(p, &v, 16);
}

static inline kuz_vec vxor(kuz_vec a, kuz_vec b)
{
    xor_into(&a, &b);
    return a;
}

/* Portable form of the same sum over all sixteen rows. */
static inline kuz_vec table_pass(const kuz_block table[16][256], kuz_vec x)
{
    uint8_t b[16];
    memcpy(b, &x, 16);
    kuz_block r = table[0][b[0]];
    for (int j = 1; j < 16; j++)
        xor_into(&r, &table[j][b[j]]);
    return r;
}
#endif

/* Applies a byte S-box through a byte array, since the tables cover only the combined steps. */
static inline kuz_vec substitute(kuz_vec x, const uint8_t box[256])
{
    uint8_t b[16];
    vstore(b, x);
    for (int j = 0; j < 16; j++)
        b[j] = box[b[j]];
    return vload(b);
}

/* L^-1 through the tables: S first, then the combined L^-1 S^-1 pass. */
static kuz_vec linear_inverse(kuz_vec x)
{
    /* Applying pi first cancels the S^-1 built into ils_table, leaving L^-1 alone. */
    return table_pass(ils_table, substitute(x, zv_crypt_gost_pi));
}

/* The 32-byte key gives K1 and K2 directly. Each of four pairs runs eight Feistel steps t = LS(a ^
   C) ^ b, with constants 8*pair to 8*pair + 7. It stores the halves as the next two round keys,
   ten in all, unmasked. */
void zv_crypt_kuz_expand_plain(const uint8_t *key, uint8_t round_keys[10][16])
{
    ensure_tables();
    kuz_vec a = vload(key), b = vload(key + 16);
    vstore(round_keys[0], a);
    vstore(round_keys[1], b);
    for (int pair = 0; pair < 4; pair++) {
        for (int step = 0; step < 8; step++) {
            kuz_vec t = vxor(table_pass(ls_table, vxor(a, vload(&round_consts[8 * pair + step]))), b);
            b = a;
            a = t;
        }
        vstore(round_keys[2 + 2 * pair], a);
        vstore(round_keys[3 + 2 * pair], b);
    }
}

void zv_crypt_kuz_encrypt_plain(const uint8_t round_keys[10][16], const uint8_t *in, uint8_t *out)
{
    kuz_vec x = vload(in);
    /* Nine rounds of key XOR followed by LS, then the tenth key alone. */
    for (int i = 0; i < 9; i++)
        x = table_pass(ls_table, vxor(x, vload(round_keys[i])));
    vstore(out, vxor(x, vload(round_keys[9])));
}

void zv_crypt_kuz_encrypt2_plain(const uint8_t round_keys[10][16], const uint8_t *in0, const uint8_t *in1,
                                 uint8_t *out0, uint8_t *out1)
{
    kuz_vec x = vload(in0), y = vload(in1);
    /* Both blocks share each key load, while their chains stay independent. */
    for (int i = 0; i < 9; i++) {
        const kuz_vec k = vload(round_keys[i]);
        x = table_pass(ls_table, vxor(x, k));
        y = table_pass(ls_table, vxor(y, k));
    }
    const kuz_vec k = vload(round_keys[9]);
    vstore(out0, vxor(x, k));
    vstore(out1, vxor(y, k));
}

/* Four consecutive 16-byte blocks of in, written to the same positions in out. */
void zv_crypt_kuz_encrypt4_plain(const uint8_t round_keys[10][16], const uint8_t *in, uint8_t *out)
{
    kuz_vec x[4];
    for (int j = 0; j < 4; j++)
        x[j] = vload(in + 16 * j);
    for (int i = 0; i < 9; i++) {
        const kuz_vec k = vload(round_keys[i]);
#pragma GCC unroll 4
        for (int j = 0; j < 4; j++)
            x[j] = table_pass(ls_table, vxor(x[j], k));
    }
    const kuz_vec k = vload(round_keys[9]);
    for (int j = 0; j < 4; j++)
        vstore(out + 16 * j, vxor(x[j], k));
}

/* Masked schedule: k[i] = K_{i+1} ^ m[i]; d[i] = L^-1(K_{i+2}) ^ md[i]. The
 * masks m and md are adjacent so one draw refreshes them all. The d keys are
 * made only for contexts that decrypt with them (ECB and CBC). */
typedef struct kuz_schedule {
    kuz_block k[10];
    kuz_block d[8];
    kuz_block m[10];
    kuz_block md[8];
    kuz_block scratch;
} kuz_schedule;

/* The bytes of m and md together, 18 blocks; kuz_set_key fills both with one random draw. */
#define KUZ_MASK_BYTES (sizeof(kuz_block) * 18)

static inline kuz_vec encrypt_vec(const kuz_schedule *s, kuz_vec x)
{
    /* Each round key is applied as k[i] and then m[i], which cancels its mask. */
    for (int i = 0; i < 9; i++)
        x = table_pass(ls_table, vxor(vxor(x, vload(&s->k[i])), vload(&s->m[i])));
    return vxor(vxor(x, vload(&s->k[9])), vload(&s->m[9]));
}

static void kuz_encrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    vstore(out, encrypt_vec(c->schedule, vload(in)));
}

static void kuz_encrypt_blocks(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks)
{
    const kuz_schedule *s = c->schedule;
    size_t i = 0;
    /* Two blocks side by side. */
    for (; i + 2 <= blocks; i += 2) {
        kuz_vec x = vload(in + 16 * i), y = vload(in + 16 * i + 16);
        /* Each unmasked round key serves both blocks. An odd last block goes through kuz_encrypt. */
        for (int r = 0; r < 9; r++) {
            const kuz_vec k = vxor(vload(&s->k[r]), vload(&s->m[r]));
            x = table_pass(ls_table, vxor(x, k));
            y = table_pass(ls_table, vxor(y, k));
        }
        const kuz_vec k = vxor(vload(&s->k[9]), vload(&s->m[9]));
        vstore(out + 16 * i, vxor(x, k));
        vstore(out + 16 * i + 16, vxor(y, k));
    }
    for (; i < blocks; i++)
        kuz_encrypt(c, in + 16 * i, out + 16 * i);
}

static void kuz_decrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    const kuz_schedule *s = c->schedule;
    /* Runs the rounds backwards with L^-1 moved past each key XOR, using L^-1(y ^ K) = L^-1(y) ^
       L^-1(K). The d keys hold L^-1(K), and each ILS pass (S^-1 then L^-1) is followed by one. The
       first step applies L^-1 alone via linear_inverse, and the end applies S^-1 and K1. This
       relies on the d keys, which set_key writes only when decrypt_keys is set. */
    kuz_vec x = linear_inverse(vxor(vxor(vload(in), vload(&s->k[9])), vload(&s->m[9])));
    for (int i = 7; i >= 0; i--)
        x = vxor(vxor(table_pass(ils_table, x), vload(&s->d[i])), vload(&s->md[i]));
    x = substitute(x, pi_inv);
    vstore(out, vxor(vxor(x, vload(&s->k[0])), vload(&s->m[0])));
}

static zv_crypt_status kuz_set_key(zv_crypt_cipher *c, const uint8_t *key)
{
    kuz_schedule *s = c->schedule;
    /* Masks are redrawn only when rekey_count is a multiple of 8, so between draws successive keys
       reuse them. On a failed draw the call returns before the schedule is touched. */
    if (c->rekey_count % 8 == 0) {
        uint8_t fresh[KUZ_MASK_BYTES];
        zv_crypt_status st = zv_crypt_random(c->ctx, fresh, sizeof fresh);
        if (st != ZV_CRYPT_OK) {
            zv_crypt_wipe(fresh, sizeof fresh);
            return st;
        }
        memcpy(s->m, fresh, sizeof fresh);
        zv_crypt_wipe(fresh, sizeof fresh);
    }

    /* The halves stay masked: a with ma, b with mb; each Feistel step swaps
     * which mask goes with which half, and after eight steps they are back. */
    kuz_vec ma = vload(&s->m[0]), mb = vload(&s->m[1]);
    /* The halves start masked with m[0] and m[1]. */
    kuz_vec a = vxor(vload(key), ma), b = vxor(vload(key + 16), mb);
    vstore(&s->k[0], a);
    vstore(&s->k[1], b);
    for (int pair = 0; pair < 4; pair++) {
        for (int step = 0; step < 8; step++) {
            kuz_vec t = table_pass(ls_table, vxor(vxor(a, ma), vload(&round_consts[8 * pair + step])));
            t = vxor(t, b); /* masked with mb */
            b = a;
            a = t;
            const kuz_vec swap = ma;
            ma = mb;
            mb = swap;
        }
        /* Switches each half from its running mask to this round key's own mask, m[2 + 2*pair] or
           m[3 + 2*pair]. */
        vstore(&s->k[2 + 2 * pair], vxor(vxor(a, ma), vload(&s->m[2 + 2 * pair])));
        vstore(&s->k[3 + 2 * pair], vxor(vxor(b, mb), vload(&s->m[3 + 2 * pair])));
    }
    /* L^-1 is linear: L^-1(K) = L^-1(K ^ M) ^ L^-1(M), no key in the clear. */
    for (int i = 0; i < 8; i++) {
        /* Without decrypt keys the d entries are zeroed, so no L^-1 keys from an earlier set_key
           remain. */
        if (c->decrypt_keys) {
            const kuz_vec lk = linear_inverse(vload(&s->k[i + 1])), lm = linear_inverse(vload(&s->m[i + 1]));
            vstore(&s->d[i], vxor(vxor(lk, lm), vload(&s->md[i])));
        } else {
            memset(&s->d[i], 0, sizeof(s->d[i]));
        }
    }
    return ZV_CRYPT_OK;
}

static void kuz_wipe_key(zv_crypt_cipher *c)
{
    /* Keys and masks are wiped together. */
    zv_crypt_wipe(c->schedule, sizeof(kuz_schedule));
}

zv_crypt_status zv_crypt_kuz_bind(zv_crypt_cipher *c)
{
    ensure_tables();
    /* The schedule starts zeroed: keys and masks stay zero until set_key draws masks and writes
       keys. */
    c->schedule = zv_crypt_mem_alloc(c->ctx, sizeof(kuz_schedule));
    if (c->schedule == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    memset(c->schedule, 0, sizeof(kuz_schedule));
    c->schedule_size = sizeof(kuz_schedule);
    c->encrypt_block = kuz_encrypt;
    c->encrypt_blocks = kuz_encrypt_blocks;
    c->decrypt_block = kuz_decrypt;
    c->set_key = kuz_set_key;
    c->wipe_key = kuz_wipe_key;
    /* Block size in bytes. */
    c->n = 16;
    return ZV_CRYPT_OK;
}
