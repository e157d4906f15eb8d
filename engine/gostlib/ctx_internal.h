/* The context record and the memory helpers every file of the library uses.
 * Internal to the library: the engine sees the context only as a pointer. */
#ifndef ZV_GOSTLIB_CTX_INTERNAL_H
#define ZV_GOSTLIB_CTX_INTERNAL_H

#include <pthread.h>
#include <stdbool.h>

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

/* Allocation and release through the context's callbacks. */
void *zv_crypt_mem_alloc(const zv_crypt_ctx *ctx, size_t size);
void zv_crypt_mem_free(const zv_crypt_ctx *ctx, void *ptr);

/* x rotated right by one byte. Table lookups rotate a word a byte at a time
 * to bring each byte to the bottom; on x86-64 it is written as the
 * instruction, since the compiler would turn the chain into a copy and a
 * shift per byte. */
static inline uint64_t zv_crypt_ror8(uint64_t x)
{
#if defined(__x86_64__)
    __asm__("rorq $8, %0" : "+r"(x));
    return x;
#else
    return x >> 8 | x << 56;
#endif
}

#ifdef __cplusplus
}
#endif

#endif
