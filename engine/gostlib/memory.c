#include "engine/gostlib/ctx_internal.h"

#include <string.h>

void *zv_crypt_mem_alloc(const zv_crypt_ctx *ctx, size_t size)
{
    return ctx->malloc(size);
}

void zv_crypt_mem_free(const zv_crypt_ctx *ctx, void *ptr)
{
    if (ptr != NULL)
        ctx->free(ptr);
}

void zv_crypt_wipe(void *ptr, size_t size)
{
    if (ptr == NULL || size == 0)
        return;
    /* A volatile function pointer keeps the store from being optimised away. */
    static void *(*const volatile wipe)(void *, int, size_t) = memset;
    wipe(ptr, 0, size);
}
