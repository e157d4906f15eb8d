/* The ASN.1 methods of the engine's key types: GOST public keys
 * (SubjectPublicKeyInfo), private keys (PKCS#8), printing, key parameters and
 * the algorithm identifiers of PKCS#7 and CMS; and the MAC key types. */
#ifndef ZV_ENGINE_ORIG_GOST_AMETH_H
#define ZV_ENGINE_ORIG_GOST_AMETH_H

#include <openssl/evp.h>
#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the ASN.1 method of nid (811, 979, 980 and the MAC NIDs 815, 976,
 * 1017, 1192) into *out. 1, or 0 with *out NULL. */
int zv_eng_register_ameth_gost(int nid, EVP_PKEY_ASN1_METHOD **out, const char *pem_str, const char *info);

/* Free callback of the GOST EC keys: frees the EC_KEY held by pkey, which
 * releases its engine key object. */
void zv_eng_pkey_free(EVP_PKEY *pkey);

/* SubjectPublicKeyInfo of a GOST key, in and out. 1 or 0. */
int pub_decode_gost_ec(EVP_PKEY *pkey, const X509_PUBKEY *pub);
int pub_encode_gost_ec(X509_PUBKEY *pub, const EVP_PKEY *pkey);

/* Decodes the GOST key parameters of algor and assigns a new software key
 * to pkey. 1 or 0. */
int decode_gost_algor_params(EVP_PKEY *pkey, const X509_ALGOR *algor);
/* The GOST key parameters of pkey as a DER SEQUENCE string; NULL on failure. */
ASN1_STRING *encode_gost_algor_params(const EVP_PKEY *pkey);

int priv_decode_gost(EVP_PKEY *pkey, const PKCS8_PRIV_KEY_INFO *p8);
int param_copy_gost_ec(EVP_PKEY *to, const EVP_PKEY *from);

#ifdef __cplusplus
}
#endif

#endif
