/* Shared by the key derivation, TLSTREE and key wrap files of the library. */
#ifndef ZV_GOSTLIB_KDF_INTERNAL_H
#define ZV_GOSTLIB_KDF_INTERNAL_H

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* KDF_TREE on an existing HMAC object (Streebog-256), rekeyed for every
 * block; arguments already checked by the caller. */
zv_crypt_status zv_crypt_kdf_tree_with(zv_crypt_hmac *hmac, const uint8_t *key, size_t key_len,
                                       const uint8_t *label, size_t label_len, unsigned int r,
                                       size_t total_len, size_t offset, size_t out_len,
                                       uint8_t *out);

/* Initialises c for one pass, runs it over len bytes and wipes the schedule. */
zv_crypt_status zv_crypt_cipher_run_once(zv_crypt_cipher *c, int encrypt, const uint8_t *key, size_t key_len,
                                         const zv_crypt_cipher_params *params, const uint8_t *in, uint8_t *out,
                                         size_t len);

/* Compares in time independent of where the bytes differ; 0 when equal. */
int zv_crypt_kdf_memdiff(const uint8_t *a, const uint8_t *b, size_t len);

#ifdef __cplusplus
}
#endif

#endif
