/* The software GOST library: its context, status codes and shared conventions.
 * It calls nothing but the C library and POSIX threads; memory and randomness
 * come from the callbacks given to zv_crypt_new. Each area of the library
 * (ciphers, hashes, MACs, signatures, key derivation, MGM) has a header of its
 * own, all included here. */
#ifndef ZV_GOSTLIB_ZV_CRYPT_H
#define ZV_GOSTLIB_ZV_CRYPT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum zv_crypt_status {
    ZV_CRYPT_OK = 0,
    ZV_CRYPT_E_NOT_INITIALIZED = 1,
    ZV_CRYPT_E_ALREADY_INITIALIZED = 2,
    ZV_CRYPT_E_INVALID_ARGUMENT = 3,
    ZV_CRYPT_E_RNG = 4,
    ZV_CRYPT_E_BAD_ALG = 5,
    ZV_CRYPT_E_NO_MEMORY = 6,
    ZV_CRYPT_E_INVALID_LENGTH = 7,
    ZV_CRYPT_E_FATAL = 8,
    ZV_CRYPT_E_UNSUPPORTED_ALG = 9,
    ZV_CRYPT_E_INVALID_KEY = 10,
    ZV_CRYPT_E_INVALID_SIGNATURE = 11,
    ZV_CRYPT_E_INVALID_PARAMSET = 12,
    ZV_CRYPT_E_NOT_PADDED = 13,
    ZV_CRYPT_E_UNSUPPORTED_MODE = 14,
    ZV_CRYPT_E_OVERLAPPED_DATA = 15,
    ZV_CRYPT_E_RNG_NOT_INITIALIZED = 16,
    ZV_CRYPT_E_INTERNAL = 17
} zv_crypt_status;

/* Callbacks handed to zv_crypt_new; the record is copied, not kept. */
typedef struct zv_crypt_ops {
    int (*rng)(uint8_t *out, size_t len);  /* 0 = len bytes written */
    int (*rng2)(uint8_t *out, size_t len); /* for new private keys; NULL = rng */
    void *(*malloc)(size_t size);
    void (*free)(void *ptr);
} zv_crypt_ops;

typedef struct zv_crypt_ctx zv_crypt_ctx;

zv_crypt_status zv_crypt_new(const zv_crypt_ops *ops, zv_crypt_ctx **out);
void zv_crypt_free(zv_crypt_ctx *ctx);
zv_crypt_status zv_crypt_random(zv_crypt_ctx *ctx, uint8_t *out, size_t len);

#ifdef __cplusplus
}
#endif

#include "engine/gostlib/zv_crypt_cipher.h"
#include "engine/gostlib/zv_crypt_hash.h"
#include "engine/gostlib/zv_crypt_mac.h"
#include "engine/gostlib/zv_crypt_ec.h"
#include "engine/gostlib/zv_crypt_kdf.h"
#include "engine/gostlib/zv_crypt_mgm.h"

#endif
