/* Filled by the library area that owns it. */
#ifndef ZV_GOSTLIB_ZV_CRYPT_KDF_H
#define ZV_GOSTLIB_ZV_CRYPT_KDF_H

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
