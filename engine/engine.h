/* The program's own OpenSSL engine for the GOST algorithms: its creation,
 * the one process-wide instance and its unloading. */
#ifndef ZV_ENGINE_ENGINE_H
#define ZV_ENGINE_ENGINE_H

#include <openssl/engine.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_ENG_ID "zvengine"
#define ZV_ENG_NAME "Zorvana engine"

/* Creates, binds and adds the engine to OpenSSL's engine list. 1 on success;
 * 0 when it cannot be made or one exists already (reason 121 queued). */
int zv_eng_create(void);

/* The engine made by zv_eng_create, or NULL before that and once destroyed. */
ENGINE *zv_eng_get_engine(void);

/* Removes the engine from the list and drops the creation's reference. 1 when
 * the engine is thereby destroyed; 0 when there is none (reason 122) or
 * references remain (reason 226). */
int zv_eng_unload_engine(void);

#ifdef __cplusplus
}
#endif

#endif
