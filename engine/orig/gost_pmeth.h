/* GOST key operations for OpenSSL: one EVP_PKEY_METHOD per engine key NID.
 * The GOST R 34.10 keys (811, 979, 980) get parameter and key generation,
 * signing, verification, key agreement and key transport; the MAC key types
 * (815, 976, 1192, 1017) get MAC keys and signing with a MAC digest. */
#ifndef ZV_ENGINE_ORIG_GOST_PMETH_H
#define ZV_ENGINE_ORIG_GOST_PMETH_H

#include <stddef.h>
#include <stdint.h>

#include <openssl/evp.h>

#include "engine/ec_key.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Context data of an EC key context (EVP_PKEY_CTX_get_data). */
typedef struct gost_ec_pkey_ctx {
    int paramset_nid;       /* parameter set for parameter generation; 0 none */
    const EVP_MD *md;       /* digest set by EVP_PKEY_CTRL_MD */
    uint8_t *ukm;           /* owned copy of the UKM; NULL none */
    size_t ukm_len;
    int peer_key_from_cert; /* TLS: the peer key came from the certificate */
    int transport_nid;      /* 813 (RFC 4357), 1188 (Magma) or 1013 (Kuznyechik) */
} gost_ec_pkey_ctx;

/* Context data of a MAC key context. */
typedef struct gost_mac_pkey_ctx {
    uint16_t key_present;
    int mac_paramset_nid;
    const EVP_MD *md;
    uint8_t key[32];
} gost_mac_pkey_ctx;

/* Key value of a MAC key (EVP_PKEY_get0 of an EVP_PKEY of a MAC NID). */
typedef struct gost_mac_key_value {
    int mac_paramset_nid;
    uint8_t key[32];
} gost_mac_key_value;

#define ZV_ENG_PKEY_CTRL_SET_PARAMSET (EVP_PKEY_ALG_CTRL + 1) /* 0x1001 */

/* Builds the key method of nid into *out; 1, or 0 (and *out NULL) for a NID
 * the engine has no key method for. */
int zv_eng_register_pmeth_gost(int nid, EVP_PKEY_METHOD **out, int flags);

/* The key object of an EVP_PKEY's EC key; the empty object (wrong_key
 * raised) when there is none. */
zv_eng_ec_key zv_eng_pkey_get_ec_key(const EVP_PKEY *pkey);

/* The EC key operations installed in the methods. */
int zv_eng_sign(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen,
                const unsigned char *tbs, size_t tbs_len);
int zv_eng_verify(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen,
                  const unsigned char *tbs, size_t tbs_len);
int zv_eng_derive(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen);
int zv_eng_encrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen,
                   const unsigned char *in, size_t in_len);
int zv_eng_decrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen,
                   const unsigned char *in, size_t in_len);

#ifdef __cplusplus
}
#endif

#endif
