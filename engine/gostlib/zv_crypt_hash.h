/* GOST hash functions of the software library: GOST R 34.11-2012 (Streebog,
 * 256 and 512 bits) and GOST R 34.11-94 with two S-box parameter sets, behind
 * one object selected by a hash kind. */
#ifndef ZV_GOSTLIB_ZV_CRYPT_HASH_H
#define ZV_GOSTLIB_ZV_CRYPT_HASH_H

#include <stddef.h>
#include <stdint.h>

/* Declared before zv_crypt.h so that headers it pulls in may name them. */
typedef struct zv_crypt_hash zv_crypt_hash;

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Hash kinds. */
#define ZV_CRYPT_HASH_GOST94 0u        /* GOST R 34.11-94, CryptoPro parameter set */
#define ZV_CRYPT_HASH_STREEBOG256 1u   /* GOST R 34.11-2012, 256 bits */
#define ZV_CRYPT_HASH_STREEBOG512 2u   /* GOST R 34.11-2012, 512 bits */
#define ZV_CRYPT_HASH_GOST94_TEST 3u   /* GOST R 34.11-94, test parameter set */

/* Digest size of a kind: 32 or 64, 0 for an unknown kind. */
size_t zv_crypt_hash_size(uint32_t kind);

/* New object of a kind; its state is undefined until zv_crypt_hash_reset. */
zv_crypt_status zv_crypt_hash_new(zv_crypt_ctx *ctx, uint32_t kind, zv_crypt_hash **out);

/* Independent copy of src in any state; whatever *dst held is not released. */
zv_crypt_status zv_crypt_hash_copy(const zv_crypt_hash *src, zv_crypt_hash **dst);

/* Null does nothing. */
void zv_crypt_hash_free(zv_crypt_hash *h);

/* Kind of the object, 0 for null. */
uint32_t zv_crypt_hash_kind(const zv_crypt_hash *h);

zv_crypt_status zv_crypt_hash_reset(zv_crypt_hash *h);

/* A null object, null data or zero length does nothing. */
void zv_crypt_hash_update(zv_crypt_hash *h, const uint8_t *data, size_t len);

/* *len in: room in out; out: the digest size. out null: size query. The state
 * is zeroed afterwards; reset before the next message. */
zv_crypt_status zv_crypt_hash_final(zv_crypt_hash *h, uint8_t *out, size_t *len);

/* Digest of one buffer; out holds zv_crypt_hash_size(kind) bytes. An unknown
 * kind does nothing. */
void zv_crypt_hash_oneshot(uint32_t kind, const uint8_t *data, size_t len, uint8_t *out);

#ifdef __cplusplus
}
#endif

#endif
