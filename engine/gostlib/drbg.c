/* CTR_DRBG (NIST SP 800-90A) with derivation function over Kuznyechik:
 * 32-byte key, 16-byte block, 48-byte seed, reseed every 10000 requests. */
#include <errno.h>
#include <string.h>

#include "engine/gostlib/drbg_internal.h"
#include "engine/gostlib/kuznyechik_core.h"

/* The last 8 of the 48 instantiate input bytes, after the 32 entropy bytes and the 8-byte nonce. */
static const uint8_t kPersonalisation[8] = {'z', 'v', 'g', 'o', 's', 't', 'd', 'r'};

/* The number of calls to ctx->rng for 32 bytes that reseed makes before failing with
   ZV_CRYPT_E_RNG. */
#define RESEED_ATTEMPTS 10

/* V is a 16-byte big-endian counter. The carry moves left only while a byte wraps to 0, so
   all-0xff bytes wrap to all zero. */
static void increment_v(uint8_t v[16])
{
    for (int i = 15; i >= 0; i--)
        if (++v[i] != 0)
            break;
}

/* CBC-MAC chains under the fixed key bytes 0..31 compress the input three times, with counter 0, 1
   and 2 in the IV block. The 48-byte result then supplies a new key (its first 32 bytes) and the
   start X (its last 16) of a three-block encryption chain. */
void zv_crypt_drbg_df(zv_crypt_ctx *ctx, const uint8_t *input, uint8_t *output)
{
    /* L = N = 48 as 32-bit big-endian values in bytes 0..7, the input in 8..55, the 0x80 pad at 56
       and zeros up to 63: exactly four blocks. */
    uint8_t s[64] = {0};
    s[3] = ZV_CRYPT_DRBG_SEED_LEN; /* L, big-endian */
    s[7] = ZV_CRYPT_DRBG_SEED_LEN; /* N, big-endian */
    memcpy(s + 8, input, ZV_CRYPT_DRBG_SEED_LEN);
    s[56] = 0x80;

    uint8_t key[32];
    for (int i = 0; i < 32; i++)
        key[i] = (uint8_t)i;
    /* The df borrows drbg_round_keys, overwriting the DRBG's own schedule until the end of this
       function. */
    zv_crypt_kuz_expand_plain(key, ctx->drbg_round_keys);

    uint8_t temp[48];
    uint8_t *chain = ctx->drbg_scratch;
    for (int i = 0; i < 3; i++) {
        uint8_t iv[16] = {0};
        iv[3] = (uint8_t)i;
        memset(chain, 0, 16);
        for (int blk = 0; blk < 5; blk++) {
            const uint8_t *b = blk == 0 ? iv : s + 16 * (blk - 1);
            for (int j = 0; j < 16; j++)
                chain[j] ^= b[j];
            zv_crypt_kuz_encrypt_plain(ctx->drbg_round_keys, chain, chain);
        }
        memcpy(temp + 16 * i, chain, 16);
    }

    zv_crypt_kuz_expand_plain(temp, ctx->drbg_round_keys);
    /* Each output block encrypts the previous one, starting from X. */
    const uint8_t *x = temp + 32;
    for (int i = 0; i < 3; i++) {
        zv_crypt_kuz_encrypt_plain(ctx->drbg_round_keys, x, output + 16 * i);
        x = output + 16 * i;
    }
    /* Restores the schedule from drbg_key, because callers encrypt with drbg_round_keys right
       after. */
    zv_crypt_kuz_expand_plain(ctx->drbg_key, ctx->drbg_round_keys);

    zv_crypt_wipe(s, sizeof s);
    zv_crypt_wipe(temp, sizeof temp);
    zv_crypt_wipe(chain, 16);
}

/* out = E_Key(V + 1) || .. || E_Key(V + blocks) and V = V + blocks; the
 * blocks are independent, so up to four run side by side. */
static void counter_blocks(zv_crypt_ctx *ctx, uint8_t *out, size_t blocks)
{
    uint8_t v[64];
    /* Example with blocks = 7: one group of four, one pair, then a single block, with V advancing
       7 times in order. */
    for (; blocks >= 4; blocks -= 4, out += 64) {
        for (int j = 0; j < 4; j++) {
            increment_v(ctx->drbg_v);
            memcpy(v + 16 * j, ctx->drbg_v, 16);
        }
        zv_crypt_kuz_encrypt4_plain(ctx->drbg_round_keys, v, out);
    }
    for (; blocks >= 2; blocks -= 2, out += 32) {
        increment_v(ctx->drbg_v);
        memcpy(v, ctx->drbg_v, 16);
        increment_v(ctx->drbg_v);
        memcpy(v + 16, ctx->drbg_v, 16);
        zv_crypt_kuz_encrypt2_plain(ctx->drbg_round_keys, v, v + 16, out, out + 16);
    }
    if (blocks == 1) {
        increment_v(ctx->drbg_v);
        zv_crypt_kuz_encrypt_plain(ctx->drbg_round_keys, ctx->drbg_v, out);
    }
    zv_crypt_wipe(v, sizeof v);
}

/* Key || V = temp (48 counter blocks' bytes) XOR provided, when given. */
static void update_from(zv_crypt_ctx *ctx, uint8_t *temp, const uint8_t *provided)
{
    /* Without provided input, Key || V is just the 48 fresh bytes. */
    if (provided != NULL)
        for (int i = 0; i < 48; i++)
            temp[i] ^= provided[i];
    memcpy(ctx->drbg_key, temp, 32);
    memcpy(ctx->drbg_v, temp + 32, 16);
    zv_crypt_kuz_expand_plain(ctx->drbg_key, ctx->drbg_round_keys);
}

void zv_crypt_drbg_update(zv_crypt_ctx *ctx, const uint8_t *provided)
{
    uint8_t temp[48];
    counter_blocks(ctx, temp, 3);
    update_from(ctx, temp, provided);
    zv_crypt_wipe(temp, sizeof temp);
}

static zv_crypt_status mutex_status(int err)
{
    /* ENOMEM maps to the no-memory status; any other mutex error becomes internal. */
    return err == ENOMEM ? ZV_CRYPT_E_NO_MEMORY : ZV_CRYPT_E_INTERNAL;
}

zv_crypt_status zv_crypt_drbg_instantiate(zv_crypt_ctx *ctx, const uint8_t *entropy, const uint8_t *nonce)
{
    zv_crypt_wipe(ctx->drbg_key, sizeof ctx->drbg_key);
    zv_crypt_wipe(ctx->drbg_v, sizeof ctx->drbg_v);
    ctx->drbg_reseed_counter = 0;
    zv_crypt_wipe(ctx->drbg_round_keys, sizeof ctx->drbg_round_keys);
    zv_crypt_wipe(ctx->drbg_scratch, sizeof ctx->drbg_scratch);

    uint8_t input[ZV_CRYPT_DRBG_SEED_LEN], seed[ZV_CRYPT_DRBG_SEED_LEN];
    memcpy(input, entropy, 32);
    memcpy(input + 32, nonce, 8);
    memcpy(input + 40, kPersonalisation, 8);
    /* The 48 df input bytes are entropy (32), nonce (8) and personalisation (8). The update then
       XORs the derived seed into three counter blocks. */
    zv_crypt_drbg_df(ctx, input, seed);
    zv_crypt_drbg_update(ctx, seed);
    zv_crypt_wipe(input, sizeof input);
    zv_crypt_wipe(seed, sizeof seed);
    ctx->drbg_reseed_counter = 1;

    /* The mutex is created after seeding, so a failure here returns an error with the state
       already seeded. */
    int err = pthread_mutex_init(&ctx->drbg_mutex, NULL);
    return err == 0 ? ZV_CRYPT_OK : mutex_status(err);
}

void zv_crypt_drbg_uninstantiate(zv_crypt_ctx *ctx)
{
    pthread_mutex_destroy(&ctx->drbg_mutex);
    zv_crypt_wipe(ctx->drbg_key, sizeof ctx->drbg_key);
    zv_crypt_wipe(ctx->drbg_v, sizeof ctx->drbg_v);
    zv_crypt_wipe(ctx->drbg_round_keys, sizeof ctx->drbg_round_keys);
    zv_crypt_wipe(ctx->drbg_scratch, sizeof ctx->drbg_scratch);
    zv_crypt_wipe(&ctx->drbg_mutex, sizeof ctx->drbg_mutex);
    ctx->drbg_reseed_counter = 0;
}

/* Called under the mutex. Leaves the state untouched when every attempt to
 * draw entropy fails, so the next request tries again. */
static zv_crypt_status reseed(zv_crypt_ctx *ctx)
{
    uint8_t input[ZV_CRYPT_DRBG_SEED_LEN], seed[ZV_CRYPT_DRBG_SEED_LEN];
    bool got = false;
    /* Stops at the first attempt where rng returns 0. */
    for (int attempt = 0; attempt < RESEED_ATTEMPTS && !got; attempt++)
        got = ctx->rng(input, 32) == 0;
    if (!got) {
        zv_crypt_wipe(input, sizeof input);
        return ZV_CRYPT_E_RNG;
    }
    /* 16 nonce bytes bring input up to the 48 the df takes. */
    zv_crypt_nonce_bytes(input + 32, 16);
    zv_crypt_drbg_df(ctx, input, seed);
    zv_crypt_drbg_update(ctx, seed);
    ctx->drbg_reseed_counter = 1;
    zv_crypt_wipe(input, sizeof input);
    zv_crypt_wipe(seed, sizeof seed);
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_drbg_generate(zv_crypt_ctx *ctx, uint8_t *out, size_t len)
{
    if (pthread_mutex_lock(&ctx->drbg_mutex) != 0)
        return ZV_CRYPT_E_INTERNAL;

    /* The counter is 1 after seeding and rises once per request, so the request that finds it at
       10001 reseeds. A failed reseed changes nothing, and the next call retries. */
    if (ctx->drbg_reseed_counter > ZV_CRYPT_DRBG_RESEED_INTERVAL) {
        zv_crypt_status st = reseed(ctx);
        if (st != ZV_CRYPT_OK) {
            pthread_mutex_unlock(&ctx->drbg_mutex);
            return st;
        }
    }
    /* Whole blocks by fours straight into the output; the whole blocks left,
     * a final part and the closing update's three blocks are consecutive
     * counter blocks too, so they run together through a buffer. */
    const size_t direct = len / 16 / 4 * 4, left = len - 16 * direct;
    /* Example with len = 100: direct = 100/16/4*4 = 4 blocks (64 bytes), left = 36 and left_blocks
       = 3. tail gets 6 blocks, 36 of its bytes go to out[64..99], and tail blocks 3..5 become Key
       || V. */
    counter_blocks(ctx, out, direct);
    /* left is under 64, so tail needs at most 4 + 3 = 7 blocks. */
    uint8_t tail[7 * 16];
    const size_t left_blocks = (left + 15) / 16;
    counter_blocks(ctx, tail, left_blocks + 3);
    if (left != 0)
        memcpy(out + 16 * direct, tail, left);
    update_from(ctx, tail + 16 * left_blocks, NULL);
    zv_crypt_wipe(tail, sizeof tail);
    ctx->drbg_reseed_counter++;

    /* An unlock failure still reports an error, even though out is filled and the state has
       advanced. */
    if (pthread_mutex_unlock(&ctx->drbg_mutex) != 0)
        return ZV_CRYPT_E_INTERNAL;
    return ZV_CRYPT_OK;
}
