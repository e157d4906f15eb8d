/* Message authentication codes of the software library: the block-cipher MACs
 * (GOST 28147-89 imitation insert, OMAC of GOST R 34.13-2015, OMAC-ACPKM) that
 * run on a cipher context, and HMAC over the GOST hashes. */
#ifndef ZV_GOSTLIB_ZV_CRYPT_MAC_H
#define ZV_GOSTLIB_ZV_CRYPT_MAC_H

#include <stddef.h>
#include <stdint.h>

/* Declared before zv_crypt.h so that headers it pulls in may name them. */
typedef struct zv_crypt_cipher zv_crypt_cipher;
typedef struct zv_crypt_hmac zv_crypt_hmac;

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* mode: 0 default rekeying (CryptoPro key meshing for GOST 28147-89, none
 * for Magma and Kuznyechik), 1 no rekeying, ZV_CRYPT_MAC_OMAC_ACPKM. */
#define ZV_CRYPT_MAC_OMAC_ACPKM 3u

typedef struct zv_crypt_mac_params {
    uint32_t mode;
    uint64_t period;        /* MAC section size; 0 = the algorithm's default */
    uint64_t acpkm_section; /* OMAC-ACPKM: section of the key generator */
    const uint8_t *iv;      /* GOST 28147-89 only: 8 bytes or null */
    uint64_t iv_len;
} zv_crypt_mac_params;

/* Keys a context from zv_crypt_cipher_new for MAC use (key_len 32). */
zv_crypt_status zv_crypt_mac_init(zv_crypt_cipher *c, const uint8_t *key, size_t key_len,
                                  const zv_crypt_mac_params *params);
zv_crypt_status zv_crypt_mac_update(zv_crypt_cipher *c, const uint8_t *data, size_t len);
/* Writes min(*len, n) bytes of the MAC; out null: *len = n. Ends the message. */
zv_crypt_status zv_crypt_mac_final(zv_crypt_cipher *c, uint8_t *out, size_t *len);

/* HMAC over a hash kind of zv_crypt_hash.h. */
zv_crypt_status zv_crypt_hmac_new(zv_crypt_ctx *ctx, uint32_t kind, zv_crypt_hmac **out);
zv_crypt_status zv_crypt_hmac_copy(const zv_crypt_hmac *src, zv_crypt_hmac **dst);
void zv_crypt_hmac_free(zv_crypt_hmac *h);
uint32_t zv_crypt_hmac_kind(const zv_crypt_hmac *h);
zv_crypt_status zv_crypt_hmac_init(zv_crypt_hmac *h, const uint8_t *key, size_t key_len);
/* Ignored unless the object is keyed. */
void zv_crypt_hmac_update(zv_crypt_hmac *h, const uint8_t *data, size_t len);
/* *len in/out as for zv_crypt_hash_final; a successful final unkeys. */
zv_crypt_status zv_crypt_hmac_final(zv_crypt_hmac *h, uint8_t *out, size_t *len);

#ifdef __cplusplus
}
#endif

#endif
