/* State of standalone mode shared by its sources. */
#ifndef ZV_ENGINE_STANDALONE_STANDALONE_INTERNAL_H
#define ZV_ENGINE_STANDALONE_STANDALONE_INTERNAL_H

#include <p11-kit/pkcs11.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The loaded library's function list, or NULL while none is loaded. */
CK_FUNCTION_LIST *zv_eng_standalone_function_list(void);

#ifdef __cplusplus
}
#endif

#endif
