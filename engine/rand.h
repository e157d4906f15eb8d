/* The engine's random method: random bytes drawn from a token through a
 * dealer. Set up at every bind, reset at destroy, switched on only by the
 * standalone control command "enable_rand". */
#ifndef ZV_ENGINE_RAND_H
#define ZV_ENGINE_RAND_H

#include <stdbool.h>

#include <openssl/engine.h>

#include "engine/p11/sess.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates the method's mutex and empties the dealer. 1, or 0. */
int zv_eng_rand_init(void);
/* Releases the dealer and the mutex; always 1. */
int zv_eng_rand_reset(void);
/* Installs the engine's RAND_METHOD on e (on) or removes it (off). */
int zv_eng_rand_enable(ENGINE *e, bool on);
/* Makes the method draw from session. On success the caller's reference is
 * consumed; on failure the caller still holds it. */
int zv_eng_rand_set_token(zv_eng_p11_session *session);

#ifdef __cplusplus
}
#endif

#endif
