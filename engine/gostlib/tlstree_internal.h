/* The TLSTREE record; internal to the library (tests look at the cache). */
#ifndef ZV_GOSTLIB_TLSTREE_INTERNAL_H
#define ZV_GOSTLIB_TLSTREE_INTERNAL_H

#include <pthread.h>

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_CRYPT_TLSTREE_ROOT_SET 1u
#define ZV_CRYPT_TLSTREE_CACHE_VALID 2u

struct zv_crypt_tlstree {
    zv_crypt_ctx *ctx;
    zv_crypt_hmac *hmac; /* Streebog-256 */
    uint32_t flags;
    pthread_mutex_t mutex;
    uint8_t root[32];
    uint64_t last_seq;
    uint64_t c1, c2, c3;
    uint8_t k1[32], k2[32], k3[32];
};

#ifdef __cplusplus
}
#endif

#endif
