/* Kuznyechik (GOST R 34.12-2015, 128-bit block). Blocks and keys are byte
 * strings in the order of the standard's examples. The cipher contexts keep
 * every round key XORed with a random mask of its own; the random generator
 * uses the plain schedule. */
#include <pthread.h>
#include <string.h>

#include "engine/gostlib/cipher_internal.h"
#include "engine/gostlib/gost_pi.h"

typedef struct kuz_block {
    uint64_t w[2];
} kuz_block;

/* Coefficients of the linear map l, first byte of the block first. */
static const uint8_t kLinear[16] = {148, 32, 133, 16, 194, 192, 1, 251, 1, 192, 194, 16, 133, 32, 148, 1};

static uint8_t pi_inv[256];
static kuz_block ls_table[16][256];  /* L(S(b) at byte j) */
static kuz_block ils_table[16][256]; /* L^-1(S^-1(b) at byte j) */
static kuz_block round_consts[32];   /* C_i = L(i) */
static pthread_once_t tables_once = PTHREAD_ONCE_INIT;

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

static uint8_t linear_sum(const uint8_t a[16])
{
    uint8_t x = 0;
    for (int i = 0; i < 16; i++)
        x ^= gf_mul(a[i], kLinear[i]);
    return x;
}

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
    pthread_once(&tables_once, build_tables);
}

static inline void xor_into(kuz_block *x, const kuz_block *y)
{
    x->w[0] ^= y->w[0];
    x->w[1] ^= y->w[1];
}

static inline kuz_block table_pass(const kuz_block table[16][256], const kuz_block *x)
{
    uint8_t b[16];
    memcpy(b, x, 16);
    kuz_block r = table[0][b[0]];
    for (int j = 1; j < 16; j++)
        xor_into(&r, &table[j][b[j]]);
    return r;
}

static inline void substitute(kuz_block *x, const uint8_t box[256])
{
    uint8_t b[16];
    memcpy(b, x, 16);
    for (int j = 0; j < 16; j++)
        b[j] = box[b[j]];
    memcpy(x, b, 16);
}

/* L^-1 through the tables: S first, then the combined L^-1 S^-1 pass. */
static kuz_block linear_inverse(kuz_block x)
{
    substitute(&x, zv_crypt_gost_pi);
    return table_pass(ils_table, &x);
}

void zv_crypt_kuz_expand_plain(const uint8_t *key, uint8_t round_keys[10][16])
{
    ensure_tables();
    kuz_block a, b;
    memcpy(&a, key, 16);
    memcpy(&b, key + 16, 16);
    memcpy(round_keys[0], &a, 16);
    memcpy(round_keys[1], &b, 16);
    for (int pair = 0; pair < 4; pair++) {
        for (int step = 0; step < 8; step++) {
            kuz_block t = a;
            xor_into(&t, &round_consts[8 * pair + step]);
            t = table_pass(ls_table, &t);
            xor_into(&t, &b);
            b = a;
            a = t;
        }
        memcpy(round_keys[2 + 2 * pair], &a, 16);
        memcpy(round_keys[3 + 2 * pair], &b, 16);
    }
    zv_crypt_wipe(&a, sizeof a);
    zv_crypt_wipe(&b, sizeof b);
}

void zv_crypt_kuz_encrypt_plain(const uint8_t round_keys[10][16], const uint8_t *in, uint8_t *out)
{
    kuz_block x, k;
    memcpy(&x, in, 16);
    for (int i = 0; i < 9; i++) {
        memcpy(&k, round_keys[i], 16);
        xor_into(&x, &k);
        x = table_pass(ls_table, &x);
    }
    memcpy(&k, round_keys[9], 16);
    xor_into(&x, &k);
    memcpy(out, &x, 16);
}

/* Masked schedule: k[i] = K_{i+1} ^ m[i]; d[i] = L^-1(K_{i+2}) ^ md[i]. The
 * masks m and md are adjacent so one draw refreshes them all. */
typedef struct kuz_schedule {
    kuz_block k[10];
    kuz_block d[8];
    kuz_block m[10];
    kuz_block md[8];
    kuz_block scratch;
} kuz_schedule;

#define KUZ_MASK_BYTES (sizeof(kuz_block) * 18)

static void kuz_encrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    const kuz_schedule *s = c->schedule;
    kuz_block x;
    memcpy(&x, in, 16);
    for (int i = 0; i < 9; i++) {
        xor_into(&x, &s->k[i]);
        xor_into(&x, &s->m[i]);
        x = table_pass(ls_table, &x);
    }
    xor_into(&x, &s->k[9]);
    xor_into(&x, &s->m[9]);
    memcpy(out, &x, 16);
}

static void kuz_encrypt_blocks(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks)
{
    for (size_t i = 0; i < blocks; i++)
        kuz_encrypt(c, in + 16 * i, out + 16 * i);
}

static void kuz_decrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    const kuz_schedule *s = c->schedule;
    kuz_block x;
    memcpy(&x, in, 16);
    xor_into(&x, &s->k[9]);
    xor_into(&x, &s->m[9]);
    x = linear_inverse(x);
    for (int i = 7; i >= 0; i--) {
        x = table_pass(ils_table, &x);
        xor_into(&x, &s->d[i]);
        xor_into(&x, &s->md[i]);
    }
    substitute(&x, pi_inv);
    xor_into(&x, &s->k[0]);
    xor_into(&x, &s->m[0]);
    memcpy(out, &x, 16);
}

static zv_crypt_status kuz_set_key(zv_crypt_cipher *c, const uint8_t *key)
{
    kuz_schedule *s = c->schedule;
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
    kuz_block a, b, t;
    kuz_block ma = s->m[0], mb = s->m[1];
    memcpy(&a, key, 16);
    xor_into(&a, &ma);
    memcpy(&b, key + 16, 16);
    xor_into(&b, &mb);
    s->k[0] = a;
    s->k[1] = b;
    for (int pair = 0; pair < 4; pair++) {
        for (int step = 0; step < 8; step++) {
            t = a;
            xor_into(&t, &ma);
            xor_into(&t, &round_consts[8 * pair + step]);
            t = table_pass(ls_table, &t);
            xor_into(&t, &b); /* masked with mb */
            b = a;
            a = t;
            kuz_block swap = ma;
            ma = mb;
            mb = swap;
        }
        kuz_block *ka = &s->k[2 + 2 * pair], *kb = &s->k[3 + 2 * pair];
        *ka = a;
        xor_into(ka, &ma);
        xor_into(ka, &s->m[2 + 2 * pair]);
        *kb = b;
        xor_into(kb, &mb);
        xor_into(kb, &s->m[3 + 2 * pair]);
    }
    /* L^-1 is linear: L^-1(K) = L^-1(K ^ M) ^ L^-1(M), no key in the clear. */
    for (int i = 0; i < 8; i++) {
        kuz_block lk = linear_inverse(s->k[i + 1]);
        kuz_block lm = linear_inverse(s->m[i + 1]);
        xor_into(&lk, &lm);
        xor_into(&lk, &s->md[i]);
        s->d[i] = lk;
    }
    zv_crypt_wipe(&a, sizeof a);
    zv_crypt_wipe(&b, sizeof b);
    zv_crypt_wipe(&t, sizeof t);
    return ZV_CRYPT_OK;
}

static void kuz_wipe_key(zv_crypt_cipher *c)
{
    zv_crypt_wipe(c->schedule, sizeof(kuz_schedule));
}

zv_crypt_status zv_crypt_kuz_bind(zv_crypt_cipher *c)
{
    ensure_tables();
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
    c->n = 16;
    return ZV_CRYPT_OK;
}
