/* Standalone mode: the engine loaded as a shared object by OpenSSL's dynamic
 * loader loads a PKCS#11 library itself, takes three control commands, and
 * loads token keys by "pkcs11:" URI. The program never enters this mode. */
#ifndef ZV_ENGINE_STANDALONE_STANDALONE_H
#define ZV_ENGINE_STANDALONE_STANDALONE_H

#include <openssl/engine.h>
#include <openssl/ui.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_ENG_CMD_ENABLE_RAND 200 /* "enable_rand": "yes" or "no" */
#define ZV_ENG_CMD_PKCS11_PATH 201 /* "pkcs11_path": file path of the library */
#define ZV_ENG_CMD_RAND_TOKEN 202  /* "rand_token": "pkcs11:" URI of a token */

/* Bind step: key loaders, command table and control function. 1, or 0. */
int zv_eng_standalone_init(ENGINE *e);
/* Destroy step: finalises and unloads the library when the engine loaded
 * it, then unsets the control function and the command table. */
int zv_eng_standalone_destroy(ENGINE *e);

int zv_eng_standalone_set_pkcs11_path(ENGINE *e, const char *path);
int zv_eng_standalone_set_rand_token(ENGINE *e, const char *uri);

/* A token-backed key by URI: the private key (private_key non-zero; asks for
 * the PIN when the URI gives none) or the public key only. */
EVP_PKEY *zv_eng_load_key(int private_key, UI_METHOD *ui_method, void *callback_data, const char *uri);

#ifdef __cplusplus
}
#endif

#endif
