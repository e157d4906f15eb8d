/* The one routine that wipes a secret in the C code: the GOST library's keys
 * and contexts and the engine's secure strings (PINs). */
#ifndef ZV_GOSTLIB_WIPE_H
#define ZV_GOSTLIB_WIPE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Overwrites with zeros in a way the compiler cannot drop. */
void zv_crypt_wipe(void *ptr, size_t size);

#ifdef __cplusplus
}
#endif

#endif
