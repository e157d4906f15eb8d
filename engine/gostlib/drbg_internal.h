/* The context's random generator: CTR_DRBG with derivation function over
 * the plain Kuznyechik core. Internal to the library. */
#ifndef ZV_GOSTLIB_DRBG_INTERNAL_H
#define ZV_GOSTLIB_DRBG_INTERNAL_H

#include "engine/gostlib/ctx_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_CRYPT_DRBG_SEED_LEN 48u
#define ZV_CRYPT_DRBG_RESEED_INTERVAL 10000u

/* Seeds the generator from entropy (32), nonce (8) and the fixed
 * personalisation string; creates its mutex (6 or 17 on failure). */
zv_crypt_status zv_crypt_drbg_instantiate(zv_crypt_ctx *ctx, const uint8_t *entropy, const uint8_t *nonce);
/* Block_Cipher_df for 48 bytes in and out. */
void zv_crypt_drbg_df(zv_crypt_ctx *ctx, const uint8_t *input, uint8_t *output);
/* provided: 48 bytes or NULL. */
void zv_crypt_drbg_update(zv_crypt_ctx *ctx, const uint8_t *provided);
void zv_crypt_drbg_uninstantiate(zv_crypt_ctx *ctx);
/* len bytes under the generator's mutex, reseeding first when due; the
 * context's zv_crypt_random has checked the arguments. */
zv_crypt_status zv_crypt_drbg_generate(zv_crypt_ctx *ctx, uint8_t *out, size_t len);

/* The nonce source: the process-wide 48-bit LCG, seeded once with the time. */
void zv_crypt_nonce_bytes(uint8_t *out, size_t len);

#ifdef __cplusplus
}
#endif

#endif
