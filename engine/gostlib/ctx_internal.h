/* The context record and the memory helpers every file of the library uses.
 * Internal to the library: the engine sees the context only as a pointer. */
#ifndef ZV_GOSTLIB_CTX_INTERNAL_H
#define ZV_GOSTLIB_CTX_INTERNAL_H

#include <pthread.h>
#include <stdbool.h>

#include "engine/gostlib/kuznyechik_core.h"
#include "engine/gostlib/rotate_internal.h"
#include "engine/gostlib/wipe.h"
#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

struct zv_crypt_ctx {
    int (*rng)(uint8_t *out, size_t len);
    int (*rng2)(uint8_t *out, size_t len);
    void *(*malloc)(size_t size);
    void (*free)(void *ptr);

    /* CTR_DRBG over Kuznyechik; meaningful only when rng is present. */
    uint8_t drbg_key[32];
    uint8_t drbg_v[16];
    uint64_t drbg_reseed_counter;
    uint8_t drbg_round_keys[10][16];
    uint8_t drbg_scratch[16];
    pthread_mutex_t drbg_mutex;

    bool has_clmul;
};

/* CPUID leaf 1, ECX bit 1: carry-less multiplication (has_clmul). */
bool zv_crypt_cpu_has_clmul(void);

/* Allocation and release through the context's callbacks. */
void *zv_crypt_mem_alloc(const zv_crypt_ctx *ctx, size_t size);
void zv_crypt_mem_free(const zv_crypt_ctx *ctx, void *ptr);


#ifdef __cplusplus
}
#endif

#endif
