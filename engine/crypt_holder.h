/* The engine's global initialisation lock and the holder of its one software
 * GOST context. engine.c creates the lock at bind and frees it at destroy,
 * and runs the holder's init and finish from the engine's init and finish. */
#ifndef ZV_ENGINE_CRYPT_HOLDER_H
#define ZV_ENGINE_CRYPT_HOLDER_H

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The global initialisation lock: it serialises the lazy filling of
 * operations tables and nothing else. new: 1, or 0 when it cannot be made.
 * lock/unlock return OpenSSL's result (0 also when no lock exists). */
int zv_eng_init_lock_new(void);
void zv_eng_init_lock_free(void);
int zv_eng_init_lock(void);
int zv_eng_init_unlock(void);

/* Engine init step: creates the crypt mutex and clears the created flag.
 * 1, or 0 when the mutex cannot be made. */
int zv_eng_crypt_holder_init(void);
/* Engine finish step: frees the context if made, clears pointer and flag,
 * releases the crypt mutex. */
void zv_eng_crypt_holder_finish(void);

/* The engine's software GOST context, created on first use with OpenSSL's
 * random generator and allocator; NULL (reason raised) when it cannot be
 * made or the holder is not initialised. Any thread. */
zv_crypt_ctx *zv_eng_get0_crypt(void);

/* The callbacks handed to the software library. */
int zv_eng_crypt_rng(uint8_t *out, size_t len);
void *zv_eng_crypt_malloc(size_t size);
void zv_eng_crypt_free(void *ptr);

#ifdef __cplusplus
}
#endif

#endif
