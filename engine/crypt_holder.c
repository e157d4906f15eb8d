/*
 * Keeps two pieces of process-wide state: an OpenSSL read-write lock used only as an exclusive
 * initialisation lock, and one lazily created software GOST context guarded by a mutex and an
 * atomic created flag. zv_eng_get0_crypt reads the flag without locking and, only while it is 0,
 * takes the mutex, checks again and creates the context with this file's random, allocation and
 * free callbacks. Holder init must run before the first get, because get returns NULL while the
 * mutex record is NULL; finish frees the context and returns the holder to that state.
 */
#include "engine/crypt_holder.h"

#include <limits.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "engine/engine_errors.h"
#include "engine/util/mtx.h"

static CRYPTO_RWLOCK *init_lock = NULL;

static zv_crypt_ctx *crypt_ctx = NULL;
static int crypt_created = 0;
static zv_eng_mtx crypt_mutex = {NULL, NULL};

int zv_eng_init_lock_new(void)
{
    init_lock = CRYPTO_THREAD_lock_new();
    return init_lock != NULL;
}

void zv_eng_init_lock_free(void)
{
    CRYPTO_THREAD_lock_free(init_lock);
    init_lock = NULL;
}

int zv_eng_init_lock(void)
{
    return init_lock != NULL && CRYPTO_THREAD_write_lock(init_lock);
}

int zv_eng_init_unlock(void)
{
    return init_lock != NULL && CRYPTO_THREAD_unlock(init_lock);
}

int zv_eng_crypt_rng(uint8_t *out, size_t len)
{
    while (len > 0) {
        /* RAND_bytes takes an int length, so requests above INT_MAX are filled in INT_MAX-sized
           chunks; the result is 0 when every byte was filled and 1 as soon as one call fails. */
        const int chunk = len > (size_t)INT_MAX ? INT_MAX : (int)len;
        if (RAND_bytes(out, chunk) != 1)
            return 1;
        out += chunk;
        len -= (size_t)chunk;
    }
    return 0;
}

void *zv_eng_crypt_malloc(size_t size)
{
    return OPENSSL_malloc(size);
}

void zv_eng_crypt_free(void *ptr)
{
    OPENSSL_free(ptr);
}

int zv_eng_crypt_holder_init(void)
{
    zv_eng_mtx_release(&crypt_mutex);
    crypt_mutex = zv_eng_mtx_new();
    __atomic_store_n(&crypt_created, 0, __ATOMIC_RELEASE);
    return crypt_mutex.rec != NULL;
}

void zv_eng_crypt_holder_finish(void)
{
    if (crypt_ctx != NULL)
        zv_crypt_free(crypt_ctx);
    crypt_ctx = NULL;
    __atomic_store_n(&crypt_created, 0, __ATOMIC_RELEASE);
    zv_eng_mtx_release(&crypt_mutex);
    crypt_mutex = zv_eng_mtx_null();
}

zv_crypt_ctx *zv_eng_get0_crypt(void)
{
    if (__atomic_load_n(&crypt_created, __ATOMIC_ACQUIRE))
        return crypt_ctx;
    if (crypt_mutex.rec == NULL || !zv_eng_mtx_lock(&crypt_mutex))
        return NULL;
    /* Second check under the mutex: another thread may have created the context between the
       unlocked load and taking the lock. */
    if (!__atomic_load_n(&crypt_created, __ATOMIC_ACQUIRE)) {
        const zv_crypt_ops ops = {zv_eng_crypt_rng, NULL, zv_eng_crypt_malloc, zv_eng_crypt_free};
        zv_crypt_ctx *ctx = NULL;
        const zv_crypt_status status = zv_crypt_new(&ops, &ctx);
        if (status != ZV_CRYPT_OK) {
            ZV_ENG_RAISE_CRYPT(status);
        } else {
            crypt_ctx = ctx;
            /* The flag is set only after crypt_ctx is stored, so the unlocked fast path never sees
               1 with a stale pointer. */
            __atomic_exchange_n(&crypt_created, 1, __ATOMIC_ACQ_REL);
        }
    }
    zv_crypt_ctx *result = crypt_ctx;
    if (!zv_eng_mtx_unlock(&crypt_mutex))
        return NULL;
    return result;
}
