/* Signing, verification and key agreement of the GOST EC keys, dispatched
 * to the key object, so software and on-token keys share one method. */
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/crypto/ec.h"
#include "engine/engine_errors.h"
#include "engine/orig/gost_pmeth.h"
#include "engine/orig/gost_pmeth_internal.h"

/* Maps the key's base NID to its fixed signature length: 64 bytes for 2001 and 2012-256 keys, 128
   for 2012-512 keys. A return of 0 marks a key type that cannot sign here, and zv_eng_sign turns
   it into a wrong_key error. */
static size_t signature_size(int key_nid)
{
    switch (key_nid) {
    case NID_id_GostR3410_2001:
    case NID_id_GostR3410_2012_256:
        return 64;
    case NID_id_GostR3410_2012_512:
        return 128;
    default:
        return 0;
    }
}

/* Uses the EVP two-call pattern. With sig NULL it only reports the length for the key type.
   Otherwise it checks the caller's room, sets *siglen and passes tbs to the key object's sign
   operation, so software and on-token keys take the same path. */
int zv_eng_sign(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs,
                size_t tbs_len)
{
    if (siglen == NULL)
        return 0;
    EVP_PKEY *pkey = EVP_PKEY_CTX_get0_pkey(ctx);
    if (pkey == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return 0;
    }
    size_t size = signature_size(EVP_PKEY_get_base_id(pkey));
    if (size == 0) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return 0;
    }
    /* This is a size query only: for a 2012-512 key *siglen becomes 128 and nothing is signed. */
    if (sig == NULL) {
        *siglen = size;
        return 1;
    }
    if (*siglen < size) {
        ZV_ENG_RAISE(ZV_ENG_R_BUFFER_TOO_SMALL);
        return 0;
    }
    *siglen = size;
    /* An empty key object (rec NULL) means zv_eng_pkey_get_ec_key has already raised wrong_key. A
       key object without a sign operation fails with no further error. */
    const zv_eng_ec_key key = zv_eng_pkey_get_ec_key(pkey);
    if (key.rec == NULL || key.ops->sign == NULL)
        return 0;
    return key.ops->sign(&key, tbs, tbs_len, sig, &size);
}

/* Returns -1 when the context has no key or the key object has no verify operation; otherwise it
   passes through whatever the key object's verify returns. */
int zv_eng_verify(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen,
                  const unsigned char *tbs, size_t tbs_len)
{
    EVP_PKEY *pkey = EVP_PKEY_CTX_get0_pkey(ctx);
    if (pkey == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return -1;
    }
    const zv_eng_ec_key key = zv_eng_pkey_get_ec_key(pkey);
    if (key.rec == NULL || key.ops->verify == NULL)
        return -1;
    return key.ops->verify(&key, tbs, tbs_len, sig, siglen);
}

/* Kuznyechik and Magma CTR transports select the 64-byte KEG derivation; every other transport_nid
   falls back to the 32-byte VKO. */
static int is_keg_transport(int transport_nid)
{
    return transport_nid == NID_kuznyechik_ctr || transport_nid == NID_magma_ctr;
}

/* Key agreement needs a UKM on the context, the context's own key and a peer key. With key NULL it
   only reports the length. Otherwise the UKM and the peer's encoded public key are packed into a
   zv_eng_derive_input, which goes to the own key object's derive_keg or derive_vko. */
int zv_eng_derive(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen)
{
    const gost_ec_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
    if (data == NULL || data->ukm == NULL || keylen == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_NEEDED_PARAMETERS_NOT_SET);
        return 0;
    }
    EVP_PKEY *own = EVP_PKEY_CTX_get0_pkey(ctx);
    if (own == NULL) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    const int keg = is_keg_transport(data->transport_nid);
    /* For example, transport_nid NID_magma_ctr gives 64 bytes, and NID_id_Gost28147_89 gives 32. */
    const size_t size = keg ? 64 : 32;
    if (key == NULL) {
        *keylen = size;
        return 1;
    }
    if (*keylen < size) {
        ZV_ENG_RAISE(ZV_ENG_R_BUFFER_TOO_SMALL);
        return 0;
    }
    *keylen = size;

    zv_eng_derive_input input;
    memset(&input, 0, sizeof(input));
    /* A UKM longer than the input's fixed buffer is refused, not truncated. */
    if (data->ukm_len > sizeof(input.ukm)) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_UKM_LEN);
        return 0;
    }
    memcpy(input.ukm, data->ukm, data->ukm_len);
    input.ukm_len = data->ukm_len;
    size_t pub_len = sizeof(input.pub);
    if (!zv_eng_public_key_to_buf(zv_eng_pkey_ec(EVP_PKEY_CTX_get0_peerkey(ctx)), input.pub,
                                  &pub_len))
        return 0;
    input.pub_len = pub_len;

    const zv_eng_ec_key obj = zv_eng_pkey_get_ec_key(own);
    int ok = 0;
    if (obj.rec != NULL) {
        if (keg)
            ok = obj.ops->derive_keg != NULL && obj.ops->derive_keg(&obj, &input, key, size);
        else
            ok = obj.ops->derive_vko != NULL && obj.ops->derive_vko(&obj, &input, key, size);
    }
    /* A missing derive operation and a failed derive both surface as an internal error. */
    if (!ok)
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
    /* The input holds the UKM and the peer key bytes; it is wiped whether or not the derive
       succeeded. */
    OPENSSL_cleanse(&input, sizeof(input));
    return ok;
}
