/* The byte substitution pi of GOST R 34.12-2015, which GOST R 34.11-2012
 * uses as well. Internal to the library. */
#ifndef ZV_GOSTLIB_GOST_PI_H
#define ZV_GOSTLIB_GOST_PI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const uint8_t zv_crypt_gost_pi[256];

#ifdef __cplusplus
}
#endif

#endif
