/* The one engine's pointer, which every part of the engine may read to tell
 * its own methods from others'. Only the lifecycle (engine.c) sets it. */
#ifndef ZV_ENGINE_ENGINE_POINTER_H
#define ZV_ENGINE_ENGINE_POINTER_H

#include <openssl/engine.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Set at the end of a successful bind, cleared first thing on destroy. */
void zv_eng_set_engine(ENGINE *e);

#ifdef __cplusplus
}
#endif

#endif
