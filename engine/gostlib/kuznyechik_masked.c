/* Kuznyechik cipher contexts (GOST R 34.12-2015, 128-bit block): every round
 * key is kept XORed with a random mask of its own, drawn from the library
 * context's generator. The rounds are the plain core's table passes. */
#include <string.h>

#include "engine/gostlib/cipher_internal.h"
#include "engine/gostlib/gost_pi.h"
#include "engine/gostlib/kuznyechik_tables.h"

static inline kuz_vec substitute(kuz_vec x, const uint8_t box[256])
{
    uint8_t b[16];
    kuz_store(b, x);
    for (int j = 0; j < 16; j++)
        b[j] = box[b[j]];
    return kuz_load(b);
}

/* L^-1 through the tables: S first, then the combined L^-1 S^-1 pass. */
static kuz_vec linear_inverse(kuz_vec x)
{
    return kuz_table_pass(zv_crypt_kuz_ils, substitute(x, zv_crypt_gost_pi));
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

#define KUZ_MASK_BYTES (sizeof(kuz_block) * 18)

static inline kuz_vec encrypt_vec(const kuz_schedule *s, kuz_vec x)
{
    for (int i = 0; i < 9; i++)
        x = kuz_table_pass(zv_crypt_kuz_ls, kuz_xor(kuz_xor(x, kuz_load(&s->k[i])), kuz_load(&s->m[i])));
    return kuz_xor(kuz_xor(x, kuz_load(&s->k[9])), kuz_load(&s->m[9]));
}

static void kuz_encrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    kuz_store(out, encrypt_vec(c->schedule, kuz_load(in)));
}

static void kuz_encrypt_blocks(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t blocks)
{
    const kuz_schedule *s = c->schedule;
    size_t i = 0;
    /* Two blocks side by side. */
    for (; i + 2 <= blocks; i += 2) {
        kuz_vec x = kuz_load(in + 16 * i), y = kuz_load(in + 16 * i + 16);
        for (int r = 0; r < 9; r++) {
            const kuz_vec k = kuz_xor(kuz_load(&s->k[r]), kuz_load(&s->m[r]));
            x = kuz_table_pass(zv_crypt_kuz_ls, kuz_xor(x, k));
            y = kuz_table_pass(zv_crypt_kuz_ls, kuz_xor(y, k));
        }
        const kuz_vec k = kuz_xor(kuz_load(&s->k[9]), kuz_load(&s->m[9]));
        kuz_store(out + 16 * i, kuz_xor(x, k));
        kuz_store(out + 16 * i + 16, kuz_xor(y, k));
    }
    for (; i < blocks; i++)
        kuz_encrypt(c, in + 16 * i, out + 16 * i);
}

static void kuz_decrypt(const zv_crypt_cipher *c, const uint8_t *in, uint8_t *out)
{
    const kuz_schedule *s = c->schedule;
    kuz_vec x = linear_inverse(kuz_xor(kuz_xor(kuz_load(in), kuz_load(&s->k[9])), kuz_load(&s->m[9])));
    for (int i = 7; i >= 0; i--)
        x = kuz_xor(kuz_xor(kuz_table_pass(zv_crypt_kuz_ils, x), kuz_load(&s->d[i])), kuz_load(&s->md[i]));
    x = substitute(x, zv_crypt_kuz_pi_inv);
    kuz_store(out, kuz_xor(kuz_xor(x, kuz_load(&s->k[0])), kuz_load(&s->m[0])));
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
    kuz_vec ma = kuz_load(&s->m[0]), mb = kuz_load(&s->m[1]);
    kuz_vec a = kuz_xor(kuz_load(key), ma), b = kuz_xor(kuz_load(key + 16), mb);
    kuz_store(&s->k[0], a);
    kuz_store(&s->k[1], b);
    for (int pair = 0; pair < 4; pair++) {
        for (int step = 0; step < 8; step++) {
            const kuz_vec round_const = kuz_load(&zv_crypt_kuz_consts[8 * pair + step]);
            kuz_vec t = kuz_table_pass(zv_crypt_kuz_ls, kuz_xor(kuz_xor(a, ma), round_const));
            t = kuz_xor(t, b); /* masked with mb */
            b = a;
            a = t;
            const kuz_vec swap = ma;
            ma = mb;
            mb = swap;
        }
        kuz_store(&s->k[2 + 2 * pair], kuz_xor(kuz_xor(a, ma), kuz_load(&s->m[2 + 2 * pair])));
        kuz_store(&s->k[3 + 2 * pair], kuz_xor(kuz_xor(b, mb), kuz_load(&s->m[3 + 2 * pair])));
    }
    /* L^-1 is linear: L^-1(K) = L^-1(K ^ M) ^ L^-1(M), no key in the clear. */
    for (int i = 0; i < 8; i++) {
        if (c->decrypt_keys) {
            const kuz_vec lk = linear_inverse(kuz_load(&s->k[i + 1])), lm = linear_inverse(kuz_load(&s->m[i + 1]));
            kuz_store(&s->d[i], kuz_xor(kuz_xor(lk, lm), kuz_load(&s->md[i])));
        } else {
            memset(&s->d[i], 0, sizeof(s->d[i]));
        }
    }
    return ZV_CRYPT_OK;
}

static void kuz_wipe_key(zv_crypt_cipher *c)
{
    zv_crypt_wipe(c->schedule, sizeof(kuz_schedule));
}

zv_crypt_status zv_crypt_kuz_bind(zv_crypt_cipher *c)
{
    zv_crypt_kuz_tables_init();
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
