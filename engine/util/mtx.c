/*
 * Wraps an OpenSSL lock as the engine's mutex object: new allocates a record and its lock
 * together, lock and unlock take and drop the write lock, and release frees both and leaves the
 * object empty. On an empty mutex, lock and unlock return 0 without touching any lock.
 */
#include "engine/util/mtx.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/engine_errors.h"
#include "engine/engine_objects.h"

struct zv_eng_mtx_rec {
    CRYPTO_RWLOCK *lock;
};

static void mtx_fill(zv_eng_mtx_ops *t)
{
    t->release = zv_eng_mtx_release;
    t->lock = zv_eng_mtx_lock;
    t->unlock = zv_eng_mtx_unlock;
}

ZV_ENG_TABLE_GETTER(zv_eng_mtx_get_ops, zv_eng_mtx_ops, mtx_fill)

zv_eng_mtx zv_eng_mtx_null(void)
{
    zv_eng_mtx empty = {zv_eng_mtx_get_ops(), NULL};
    return empty;
}

static int zv_eng_mtx_init(zv_eng_mtx_rec *rec)
{
    /* CRYPTO_THREAD_lock_new returns NULL on failure, which the caller reports as an allocation
       failure. */
    rec->lock = CRYPTO_THREAD_lock_new();
    return rec->lock != NULL;
}

zv_eng_mtx zv_eng_mtx_new(void)
{
    zv_eng_mtx m = {zv_eng_mtx_get_ops(), NULL};
    if (m.ops == NULL)
        return m;
    zv_eng_mtx_rec *rec = OPENSSL_zalloc(sizeof(*rec));
    if (rec == NULL || !zv_eng_mtx_init(rec)) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        /* Frees the zeroed record when only the lock could not be created; with a NULL rec this
           free does nothing. */
        OPENSSL_free(rec);
        return m;
    }
    m.rec = rec;
    return m;
}

void zv_eng_mtx_release(zv_eng_mtx *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    CRYPTO_THREAD_lock_free(self->rec->lock);
    OPENSSL_free(self->rec);
    self->rec = NULL;
}

int zv_eng_mtx_lock(const zv_eng_mtx *self)
{
    /* Always the write lock, so every holder excludes every other. */
    return self->rec != NULL && CRYPTO_THREAD_write_lock(self->rec->lock);
}

int zv_eng_mtx_unlock(const zv_eng_mtx *self)
{
    return self->rec != NULL && CRYPTO_THREAD_unlock(self->rec->lock);
}
