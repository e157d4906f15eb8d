/* Pieces of the GOST key methods shared between their source files. */
#ifndef ZV_ENGINE_ORIG_GOST_PMETH_INTERNAL_H
#define ZV_ENGINE_ORIG_GOST_PMETH_INTERNAL_H

#include <openssl/evp.h>

#include "engine/ec_key.h"
#include "engine/orig/gost_pmeth.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The EC_KEY an engine key holds, or NULL. */
EC_KEY *zv_eng_pkey_ec(const EVP_PKEY *pkey);

/* EC key contexts. */
int pkey_gost_init(EVP_PKEY_CTX *ctx);
/* zv_eng_derive, zv_eng_encrypt and zv_eng_decrypt read the gost_ec_pkey_ctx of these contexts
   through EVP_PKEY_CTX_get_data, taking the UKM and transport_nid from it. transport_nid picks VKO
   or KEG, and the wrap format. */
void pkey_gost_cleanup(EVP_PKEY_CTX *ctx);
int pkey_gost_copy(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src);
int pkey_gost_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2);
int pkey_gost_ec_ctrl_str_2001(EVP_PKEY_CTX *ctx, const char *type, const char *value);
int pkey_gost_ec_ctrl_str_2012_256(EVP_PKEY_CTX *ctx, const char *type, const char *value);
int pkey_gost_ec_ctrl_str_2012_512(EVP_PKEY_CTX *ctx, const char *type, const char *value);
int pkey_gost01_paramgen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);
int pkey_gost12_paramgen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);
int pkey_gost2001_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);
int pkey_gost2012_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);

/* MAC key contexts. */
int pkey_gost_mac_init(EVP_PKEY_CTX *ctx);
/* Frees the context data with its key bytes wiped, then detaches it from the context. */
void pkey_gost_mac_cleanup(EVP_PKEY_CTX *ctx);
/* Gives dst its own data block through pkey_gost_mac_init, then copies src's block into it by
   value. */
int pkey_gost_mac_copy(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src);
int pkey_mac_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2);
/* Handles ZV_ENG_PKEY_CTRL_SET_PARAMSET and passes every other control on to pkey_mac_ctrl. */
int pkey_gost_mac_paramset_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2);
int pkey_mac_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value);
/* Adds the "paramset" string and falls back to pkey_mac_ctrl_str for "key" and "hexkey". */
int pkey_gost89_mac_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value);
/* signctx_init creates missing context data; signctx returns the digest's final output as the MAC. */
int pkey_mac_signctx_init(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx);
int pkey_mac_signctx(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, EVP_MD_CTX *mctx);
/* Each of the four generators calls the shared mac_keygen with its own key NID: 815 gost-mac, 976
   gost-mac-12, 1192 magma-mac, 1017 kuznyechik-mac. */
int pkey_mac_keygen_815(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);
int pkey_mac_keygen_976(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);
int pkey_mac_keygen_1192(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);
int pkey_mac_keygen_1017(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey);

#ifdef __cplusplus
}
#endif

#endif
