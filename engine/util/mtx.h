/* The engine's mutex object: an OpenSSL lock behind the engine object model
 * (engine/engine_objects.h). */
#ifndef ZV_ENGINE_UTIL_MTX_H
#define ZV_ENGINE_UTIL_MTX_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zv_eng_mtx zv_eng_mtx;
typedef struct zv_eng_mtx_rec zv_eng_mtx_rec;

typedef struct zv_eng_mtx_ops {
    void (*release)(zv_eng_mtx *self);     /* 0: free the lock, then the record */
    int (*lock)(const zv_eng_mtx *self);   /* 1: write lock; OpenSSL's result */
    int (*unlock)(const zv_eng_mtx *self); /* 2: OpenSSL's result */
} zv_eng_mtx_ops;

struct zv_eng_mtx {
    const zv_eng_mtx_ops *ops;
    zv_eng_mtx_rec *rec;
};

const zv_eng_mtx_ops *zv_eng_mtx_get_ops(void);

/* A new mutex; the empty one (ERR_R_MALLOC_FAILURE raised) on failure. */
zv_eng_mtx zv_eng_mtx_new(void);
/* The empty mutex, stored wherever a mutex has been released. */
zv_eng_mtx zv_eng_mtx_null(void);

void zv_eng_mtx_release(zv_eng_mtx *self);
int zv_eng_mtx_lock(const zv_eng_mtx *self);
int zv_eng_mtx_unlock(const zv_eng_mtx *self);

#ifdef __cplusplus
}
#endif

#endif
