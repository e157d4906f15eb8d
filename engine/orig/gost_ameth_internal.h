/* Callbacks shared by the files of the GOST ASN.1 methods. */
#ifndef ZV_ENGINE_ORIG_GOST_AMETH_INTERNAL_H
#define ZV_ENGINE_ORIG_GOST_AMETH_INTERNAL_H

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Assigns key to pkey as nid, freeing the EC key it held; 1 or 0. */
int zv_eng_ameth_assign_ec_key(EVP_PKEY *pkey, int nid, EC_KEY *key);

int zv_eng_ameth_priv_encode(PKCS8_PRIV_KEY_INFO *p8, const EVP_PKEY *pkey);

int zv_eng_ameth_pub_print(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx);
int zv_eng_ameth_priv_print(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx);
int zv_eng_ameth_param_print(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx);

int zv_eng_ameth_ctrl(EVP_PKEY *pkey, int op, long arg1, void *arg2);
/* The CMS envelope branch of the ctrl (op ASN1_PKEY_CTRL_CMS_ENVELOPE). */
int zv_eng_ameth_cms_envelope(EVP_PKEY *pkey, long arg1, void *arg2);

#ifdef __cplusplus
}
#endif

#endif
