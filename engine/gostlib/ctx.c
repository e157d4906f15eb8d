/* The library context: callbacks, the random generator and the processor
 * flag that MGM reads. */
#include <cpuid.h>
#include <stdlib.h>
#include <string.h>

#include "engine/gostlib/drbg_internal.h"

bool zv_crypt_cpu_has_clmul(void)
{
    unsigned int eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    /* __get_cpuid returns 0 when leaf 1 is not available, and the flag is then false. */
    return (ecx & (1u << 1)) != 0;
}

zv_crypt_status zv_crypt_new(const zv_crypt_ops *ops, zv_crypt_ctx **out)
{
    if (ops == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* rng2 without rng is refused; a missing rng2 falls back to rng. */
    if (ops->rng == NULL && ops->rng2 != NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* malloc and free come as a pair or not at all, so memory is always released by the allocator
       that gave it. */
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

    /* The generator is instantiated only with an rng; without one, zv_crypt_random returns
       ZV_CRYPT_E_RNG_NOT_INITIALIZED. */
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
        /* On failure the context is wiped and released, and *out is left as it was. */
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
    /* The release function is read before the wipe zeroes ctx->free. */
    void (*release)(void *) = ctx->free;
    zv_crypt_wipe(ctx, sizeof *ctx);
    release(ctx);
}

/* The cipher contexts draw their masks here, through their library context. */
zv_crypt_status zv_crypt_random(zv_crypt_ctx *ctx, uint8_t *out, size_t len)
{
    if (ctx == NULL || (out == NULL && len != 0))
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (ctx->rng == NULL)
        return ZV_CRYPT_E_RNG_NOT_INITIALIZED;
    return zv_crypt_drbg_generate(ctx, out, len);
}
