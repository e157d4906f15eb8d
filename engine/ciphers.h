/* The engine's GOST symmetric ciphers: GOST 28147-89, Magma and Kuznyechik
 * as EVP_CIPHERs, offered through the ENGINE ciphers callback and OpenSSL's
 * cipher name table. */
#ifndef ZV_ENGINE_CIPHERS_H
#define ZV_ENGINE_CIPHERS_H

#include <openssl/engine.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Makes every cipher the running OpenSSL admits, installs the ENGINE
 * callback and registers names and aliases. 1, or 0 with nothing left. */
int create_ciphers(ENGINE *e);

/* Removes the names, frees the ciphers and resets the callback; 1 only when
 * every removal succeeded. */
int destroy_ciphers(ENGINE *e);

/* The ENGINE ciphers callback. */
int engine_ciphers(ENGINE *e, const EVP_CIPHER **cipher, const int **nids, int nid);

#ifdef __cplusplus
}
#endif

#endif
