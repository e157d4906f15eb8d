/* Kuznyechik (GOST R 34.12-2015, 128-bit block) without masks: the round
 * tables and the plain key schedule and encryption the random generator runs
 * on. Blocks and keys are byte strings in the order of the standard's
 * examples. */
#include <pthread.h>
#include <string.h>

#include "engine/gostlib/gost_pi.h"
#include "engine/gostlib/kuznyechik_core.h"
#include "engine/gostlib/kuznyechik_tables.h"

/* Coefficients of the linear map l, first byte of the block first. */
static const uint8_t kLinear[16] = {148, 32, 133, 16, 194, 192, 1, 251, 1, 192, 194, 16, 133, 32, 148, 1};

/* Filled by build_tables with pi_inv[pi[i]] = i. */
uint8_t zv_crypt_kuz_pi_inv[256];
/* Row j at byte x_j, XORed over all sixteen j, gives L(S(x)); kuz_table_pass does exactly that. */
kuz_block zv_crypt_kuz_ls[16][256];
kuz_block zv_crypt_kuz_ils[16][256];
kuz_block zv_crypt_kuz_consts[32];
static pthread_once_t tables_once = PTHREAD_ONCE_INIT;

/* Shift-and-add product in GF(2^8); example: gf_mul(2, 3) adds 2, doubles a to 4 and adds it,
   giving 6. */
static uint8_t gf_mul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b != 0) {
        if (b & 1)
            r ^= a;
        /* The shift drops the x^8 term; XORing 0xC3 folds it back modulo the field polynomial. */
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

/* Sixteen register steps: each new byte is computed from the whole block and put first while the
   rest shift toward the end. */
static void apply_l(uint8_t a[16])
{
    for (int round = 0; round < 16; round++) {
        uint8_t x = linear_sum(a);
        memmove(a + 1, a, 15);
        a[0] = x;
    }
}

/* Rotating puts the forward step's new byte last; since the last coefficient is 1, linear_sum then
   yields exactly the byte that step dropped. */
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
        zv_crypt_kuz_pi_inv[zv_crypt_gost_pi[i]] = (uint8_t)i;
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
                iblk[k] = gf_mul(zv_crypt_kuz_pi_inv[b], icol[j][k]);
            }
            memcpy(&zv_crypt_kuz_ls[j][b], blk, 16);
            memcpy(&zv_crypt_kuz_ils[j][b], iblk, 16);
        }
    }
    /* consts[i] is L of a block whose last byte is i + 1. */
    for (int i = 0; i < 32; i++) {
        uint8_t blk[16] = {0};
        blk[15] = (uint8_t)(i + 1);
        apply_l(blk);
        memcpy(&zv_crypt_kuz_consts[i], blk, 16);
    }
}

/* The encrypt functions skip this call and need the tables built beforehand, as expand_plain does. */
void zv_crypt_kuz_tables_init(void)
{
    pthread_once(&tables_once, build_tables);
}

/* Key halves are round keys 0 and 1; thirty-two Feistel steps t = L(S(a ^ C)) ^ b follow, and each
   eight store (a, b) as the next pair, up to index 9. */
void zv_crypt_kuz_expand_plain(const uint8_t *key, uint8_t round_keys[10][16])
{
    zv_crypt_kuz_tables_init();
    kuz_vec a = kuz_load(key), b = kuz_load(key + 16);
    kuz_store(round_keys[0], a);
    kuz_store(round_keys[1], b);
    for (int pair = 0; pair < 4; pair++) {
        for (int step = 0; step < 8; step++) {
            kuz_vec t = kuz_xor(
                kuz_table_pass(zv_crypt_kuz_ls, kuz_xor(a, kuz_load(&zv_crypt_kuz_consts[8 * pair + step]))), b);
            b = a;
            a = t;
        }
        kuz_store(round_keys[2 + 2 * pair], a);
        kuz_store(round_keys[3 + 2 * pair], b);
    }
}

/* Nine rounds of key XOR plus table pass, then the tenth key XOR; the block is held in x, so in
   and out may coincide. */
void zv_crypt_kuz_encrypt_plain(const uint8_t round_keys[10][16], const uint8_t *in, uint8_t *out)
{
    kuz_vec x = kuz_load(in);
    for (int i = 0; i < 9; i++)
        x = kuz_table_pass(zv_crypt_kuz_ls, kuz_xor(x, kuz_load(round_keys[i])));
    kuz_store(out, kuz_xor(x, kuz_load(round_keys[9])));
}

/* Matches two encrypt_plain calls; each round key is loaded once for both blocks. */
void zv_crypt_kuz_encrypt2_plain(const uint8_t round_keys[10][16], const uint8_t *in0, const uint8_t *in1,
                                 uint8_t *out0, uint8_t *out1)
{
    kuz_vec x = kuz_load(in0), y = kuz_load(in1);
    for (int i = 0; i < 9; i++) {
        const kuz_vec k = kuz_load(round_keys[i]);
        x = kuz_table_pass(zv_crypt_kuz_ls, kuz_xor(x, k));
        y = kuz_table_pass(zv_crypt_kuz_ls, kuz_xor(y, k));
    }
    const kuz_vec k = kuz_load(round_keys[9]);
    kuz_store(out0, kuz_xor(x, k));
    kuz_store(out1, kuz_xor(y, k));
}

/* All four blocks are loaded before any store, so in may equal out. */
void zv_crypt_kuz_encrypt4_plain(const uint8_t round_keys[10][16], const uint8_t *in, uint8_t *out)
{
    kuz_vec x[4];
    for (int j = 0; j < 4; j++)
        x[j] = kuz_load(in + 16 * j);
    for (int i = 0; i < 9; i++) {
        const kuz_vec k = kuz_load(round_keys[i]);
#pragma GCC unroll 4
        for (int j = 0; j < 4; j++)
            x[j] = kuz_table_pass(zv_crypt_kuz_ls, kuz_xor(x[j], k));
    }
    const kuz_vec k = kuz_load(round_keys[9]);
    for (int j = 0; j < 4; j++)
        kuz_store(out + 16 * j, kuz_xor(x[j], k));
}
