/* The engine's program interface: the program wraps its own open PKCS#11
 * session into an engine session and asks for an EVP_PKEY bound to a key
 * pair that stays on the token. Functions return 1 (or an object) on success
 * and 0 (or NULL) on failure with the reason on OpenSSL's error queue. */
#ifndef ZV_ENGINE_ENGINE_API_H
#define ZV_ENGINE_ENGINE_API_H

#include "engine/engine.h"

#include <openssl/evp.h>
#include <p11-kit/pkcs11.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A caller's mutex, given by value: lock and unlock return non-zero on success. */
typedef struct zv_eng_mutex_ops {
    void *ctx;
    int (*lock)(void *ctx);
    int (*unlock)(void *ctx);
} zv_eng_mutex_ops;

/* The engine's reference-counted PKCS#11 session; opaque to the program. */
typedef struct zv_eng_p11_sess zv_eng_p11_sess;

/* Wraps an open session of `list`. The caller keeps the list and, when
 * closeOnRelease is 0, the session itself. With mutex NULL the engine
 * serialises its own calls with a lock of its own. NULL on failure. */
zv_eng_p11_sess *zv_eng_new_p11_sess(CK_FUNCTION_LIST *list, CK_SESSION_HANDLE handle, int closeOnRelease,
                                     const zv_eng_mutex_ops *mutex);
/* Releases the caller's reference; keys made over the session keep theirs. */
void zv_eng_free_p11_sess(zv_eng_p11_sess *sess);
int zv_eng_up_ref_p11_sess(zv_eng_p11_sess *sess);
int zv_eng_lock_p11_sess(zv_eng_p11_sess *sess);
int zv_eng_unlock_p11_sess(zv_eng_p11_sess *sess);

/* An EVP_PKEY of the GOST key pair on the token: the public key object's
 * handle, and the private key's handle or 0 for a public-only key. The engine
 * must provide the ASN.1 method of the key's type ("engine_not_default"). */
EVP_PKEY *zv_eng_new_p11_evp_pkey(zv_eng_p11_sess *sess, CK_OBJECT_HANDLE privateKey, CK_OBJECT_HANDLE publicKey);
/* Makes a key from zv_eng_new_p11_evp_pkey forget its private key handle. */
int zv_eng_invalidate_p11_evp_pkey(EVP_PKEY *pkey);

/* Switches a GOST digest context to hashing on the session's token (before
 * the first update); each further call adds a token that must agree. */
int zv_eng_md_add1_p11_session(EVP_MD_CTX *ctx, zv_eng_p11_sess *sess);

#ifdef __cplusplus
}
#endif

#endif
