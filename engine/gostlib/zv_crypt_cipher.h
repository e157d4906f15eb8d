/* Block ciphers of the software GOST library (GOST 28147-89, Magma,
 * Kuznyechik) and their confidentiality modes. One cipher context carries an
 * algorithm, its masked key schedule, a mode and an optional rekeying rule;
 * the same context type is the state of the block-cipher MACs and of MGM. */
#ifndef ZV_GOSTLIB_ZV_CRYPT_CIPHER_H
#define ZV_GOSTLIB_ZV_CRYPT_CIPHER_H

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Algorithm ids. */
#define ZV_CRYPT_ALG_GOST89_Z 16u /* GOST 28147-89, S-boxes id-tc26-gost-28147-param-Z */
#define ZV_CRYPT_ALG_GOST89_A 17u /* GOST 28147-89, CryptoPro A parameter set */
#define ZV_CRYPT_ALG_GOST89_B 18u /* GOST 28147-89, CryptoPro B parameter set */
#define ZV_CRYPT_ALG_GOST89_C 19u /* GOST 28147-89, CryptoPro C parameter set */
#define ZV_CRYPT_ALG_GOST89_D 20u /* GOST 28147-89, CryptoPro D parameter set */
#define ZV_CRYPT_ALG_MAGMA 32u      /* 64-bit block, 256-bit key */
#define ZV_CRYPT_ALG_KUZNYECHIK 48u /* 128-bit block, 256-bit key */

/* Modes (zv_crypt_cipher_params.mode). */
#define ZV_CRYPT_MODE_ECB 0u
#define ZV_CRYPT_MODE_CNT 1u /* GOST 28147-89 counter mode */
#define ZV_CRYPT_MODE_CTR 2u
#define ZV_CRYPT_MODE_CFB 3u
#define ZV_CRYPT_MODE_CBC 4u
#define ZV_CRYPT_MODE_OFB 5u
#define ZV_CRYPT_MODE_MGM 6u

/* Rekeying rules (zv_crypt_cipher_params.rekey). */
#define ZV_CRYPT_REKEY_DEFAULT 0u /* CryptoPro key meshing for GOST 28147-89, none otherwise */
#define ZV_CRYPT_REKEY_NONE 1u
#define ZV_CRYPT_REKEY_ACPKM 2u /* CTR only */

#define ZV_CRYPT_CIPHER_KEY_SIZE 32u
#define ZV_CRYPT_CIPHER_MAX_IV 64u

typedef struct zv_crypt_cipher zv_crypt_cipher;

typedef struct zv_crypt_cipher_params {
    uint32_t mode;
    uint32_t rekey;
    uint64_t section; /* bytes between two rekeys; 0 = the algorithm's default */
    uint64_t segment; /* s of CTR, CFB and OFB; 0 = block size */
    const uint8_t *iv;
    uint64_t iv_len; /* at most 64 */
    const uint8_t *aad; /* MGM only */
    uint64_t aad_len;   /* MGM only */
} zv_crypt_cipher_params;

/* Needs a context with a random source (16 otherwise): key schedules are
 * kept masked with random values drawn from its generator. */
zv_crypt_status zv_crypt_cipher_new(zv_crypt_ctx *ctx, uint32_t alg, zv_crypt_cipher **out);
/* Releases without wiping: finish the context first. Null does nothing. */
void zv_crypt_cipher_free(zv_crypt_cipher *c);
zv_crypt_status zv_crypt_cipher_copy(const zv_crypt_cipher *src, zv_crypt_cipher **dst);
/* The algorithm id; 0 for null. */
uint32_t zv_crypt_cipher_alg(const zv_crypt_cipher *c);

zv_crypt_status zv_crypt_cipher_encrypt_init(zv_crypt_cipher *c, const uint8_t *key, size_t key_len,
                                             const zv_crypt_cipher_params *params);
zv_crypt_status zv_crypt_cipher_decrypt_init(zv_crypt_cipher *c, const uint8_t *key, size_t key_len,
                                             const zv_crypt_cipher_params *params);

/* Any length for the stream modes (carried across calls); ECB and CBC take
 * whole blocks. in and out must not overlap: use the in-place calls. */
zv_crypt_status zv_crypt_cipher_encrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len);
zv_crypt_status zv_crypt_cipher_decrypt(zv_crypt_cipher *c, const uint8_t *in, uint8_t *out, size_t len);
zv_crypt_status zv_crypt_cipher_encrypt_inplace(zv_crypt_cipher *c, uint8_t *data, size_t len);
zv_crypt_status zv_crypt_cipher_decrypt_inplace(zv_crypt_cipher *c, uint8_t *data, size_t len);

/* Wipe the key schedule and the registers; the context needs a new init. */
void zv_crypt_cipher_encrypt_final(zv_crypt_cipher *c);
void zv_crypt_cipher_decrypt_final(zv_crypt_cipher *c);

#ifdef __cplusplus
}
#endif

#endif
