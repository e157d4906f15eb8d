/* The library context: callbacks, the random generator and the processor
 * flag that MGM reads. */
/* mrand48 and srand48 are POSIX, not ISO C. */
#define _DEFAULT_SOURCE
#include <cpuid.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "engine/gostlib/drbg_internal.h"

static pthread_once_t nonce_once = PTHREAD_ONCE_INIT;
static pthread_mutex_t nonce_mutex = PTHREAD_MUTEX_INITIALIZER;

static void seed_nonce(void)
{
    srand48((long)time(NULL));
}

void zv_crypt_nonce_bytes(uint8_t *out, size_t len)
{
    pthread_once(&nonce_once, seed_nonce);
    /* mrand48 keeps one process-wide state; contexts may be created on
     * several threads at once. */
    pthread_mutex_lock(&nonce_mutex);
    while (len > 0) {
        uint32_t draw = (uint32_t)mrand48();
        for (int i = 0; i < 4 && len > 0; i++, len--) {
            *out++ = (uint8_t)draw;
            draw >>= 8;
        }
    }
    pthread_mutex_unlock(&nonce_mutex);
}

bool zv_crypt_cpu_has_clmul(void)
{
    unsigned int eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (ecx & (1u << 1)) != 0;
}

zv_crypt_status zv_crypt_new(const zv_crypt_ops *ops, zv_crypt_ctx **out)
{
    if (ops == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (ops->rng == NULL && ops->rng2 != NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if ((ops->malloc == NULL) != (ops->free == NULL))
        return ZV_CRYPT_E_INVALID_ARGUMENT;

    void *(*alloc)(size_t) = ops->malloc ? ops->malloc : malloc;
    void (*release)(void *) = ops->free ? ops->free : free;
    zv_crypt_ctx *ctx = alloc(sizeof *ctx);
    if (ctx == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    memset(ctx, 0, sizeof *ctx);
    ctx->rng = ops->rng;
    ctx->rng2 = ops->rng2 ? ops->rng2 : ops->rng;
    ctx->malloc = alloc;
    ctx->free = release;

    if (ctx->rng != NULL) {
        uint8_t entropy[32], nonce[8];
        zv_crypt_status st = ZV_CRYPT_OK;
        if (ctx->rng(entropy, sizeof entropy) != 0) {
            st = ZV_CRYPT_E_RNG;
        } else {
            zv_crypt_nonce_bytes(nonce, sizeof nonce);
            st = zv_crypt_drbg_instantiate(ctx, entropy, nonce);
        }
        zv_crypt_wipe(entropy, sizeof entropy);
        zv_crypt_wipe(nonce, sizeof nonce);
        if (st != ZV_CRYPT_OK) {
            zv_crypt_wipe(ctx, sizeof *ctx);
            release(ctx);
            return st;
        }
    }
    ctx->has_clmul = zv_crypt_cpu_has_clmul();
    *out = ctx;
    return ZV_CRYPT_OK;
}

void zv_crypt_free(zv_crypt_ctx *ctx)
{
    if (ctx == NULL)
        return;
    if (ctx->rng != NULL)
        zv_crypt_drbg_uninstantiate(ctx);
    void (*release)(void *) = ctx->free;
    zv_crypt_wipe(ctx, sizeof *ctx);
    release(ctx);
}
