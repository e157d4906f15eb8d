/*
 * Handles the ASN.1 control calls of the GOST EC keys. It fills PKCS#7 and CMS signer and
 * recipient algorithm identifiers and reports the default digest and the CMS recipient types. It
 * also runs the CMS envelope step: with arg1 0 it writes the recipient algorithm identifier.
 * Otherwise, key transport recipients record the transport cipher in the key context data. Key
 * agreement recipients decode the originator's public key, derive a shared key through the
 * EVP_PKEY_CTX, and set up the recipient's cipher context with it and an IV from the UKM.
 */
#include <string.h>

#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "engine/gost_errors.h"
#include "engine/orig/gost_ameth.h"
#include "engine/orig/gost_ameth_internal.h"
#include "engine/orig/gost_asn1.h"
#include "engine/orig/gost_pmeth.h"

/* Where the IV starts in the UKM of a key agreement recipient. */
#define KARI_IV_OFFSET 24

/* 2001 and 94 keys use 3411-94; any other type gives -1. */
static int digest_nid_of(const EVP_PKEY *pkey)
{
    switch (EVP_PKEY_get_base_id(pkey)) {
    case NID_id_GostR3410_2001:
    case NID_id_GostR3410_94: return NID_id_GostR3411_94;
    case NID_id_GostR3410_2012_256: return NID_id_GostR3411_2012_256;
    case NID_id_GostR3410_2012_512: return NID_id_GostR3411_2012_512;
    default: return -1;
    }
}

static void set_sign_algs(const EVP_PKEY *pkey, X509_ALGOR *digest, X509_ALGOR *signature)
{
    /* Both identifiers get NULL parameters: the digest OID comes from the key type, and the
       signature OID is the key type itself. */
    if (digest != NULL)
        X509_ALGOR_set0(digest, OBJ_nid2obj(digest_nid_of(pkey)), V_ASN1_NULL, NULL);
    if (signature != NULL)
        X509_ALGOR_set0(signature, OBJ_nid2obj(EVP_PKEY_get_base_id(pkey)), V_ASN1_NULL, NULL);
}

int zv_eng_ameth_ctrl(EVP_PKEY *pkey, int op, long arg1, void *arg2)
{
    switch (op) {
    case ASN1_PKEY_CTRL_PKCS7_SIGN:
        /* arg1 0 is the signing side; on verification nothing is changed and 1 is returned. */
        if (arg1 == 0) {
            X509_ALGOR *digest = NULL, *signature = NULL;
            PKCS7_SIGNER_INFO_get0_algs(arg2, NULL, &digest, &signature);
            set_sign_algs(pkey, digest, signature);
        }
        return 1;
    case ASN1_PKEY_CTRL_PKCS7_ENCRYPT:
        if (arg1 == 0) {
            ASN1_STRING *params = encode_gost_algor_params(pkey);
            if (params == NULL)
                return -1;
            X509_ALGOR *alg = NULL;
            PKCS7_RECIP_INFO_get0_alg(arg2, &alg);
            /* On success alg owns params; on any failure params is freed here and -1 returned. */
            if (alg == NULL
                || !X509_ALGOR_set0(alg, OBJ_nid2obj(EVP_PKEY_get_id(pkey)), V_ASN1_SEQUENCE, params)) {
                ASN1_STRING_free(params);
                return -1;
            }
        }
        return 1;
    case ASN1_PKEY_CTRL_DEFAULT_MD_NID:
        if (arg2 == NULL)
            return 0;
        *(int *)arg2 = digest_nid_of(pkey);
        return 2;
    case ASN1_PKEY_CTRL_CMS_SIGN:
        if (arg1 == 0) {
            X509_ALGOR *digest = NULL, *signature = NULL;
            CMS_SignerInfo_get0_algs(arg2, NULL, NULL, &digest, &signature);
            set_sign_algs(pkey, digest, signature);
        }
        return 1;
    case ASN1_PKEY_CTRL_CMS_ENVELOPE:
        return zv_eng_ameth_cms_envelope(pkey, arg1, arg2);
    case ASN1_PKEY_CTRL_CMS_RI_TYPE:
        if (arg2 == NULL)
            return 0;
        *(int *)arg2 = CMS_RECIPINFO_TRANS;
        return 1;
    case ASN1_PKEY_CTRL_CMS_IS_RI_TYPE_SUPPORTED:
        /* arg1 is the recipient type asked about; only types up to 1, key transport and key
           agreement, are accepted. */
        if (arg2 == NULL || arg1 > 1)
            return 0;
        *(int *)arg2 = 1;
        return 1;
    default:
        return -2;
    }
}

/* SEQUENCE { GOST_KEY_PARAMS with only key_params } for the KExp15 algorithms. */
static ASN1_STRING *kexp15_params(const EVP_PKEY *pkey)
{
    GOST_KEY_PARAMS *gkp = GOST_KEY_PARAMS_new();
    ASN1_STRING *params = ASN1_STRING_new();
    ASN1_STRING *result = NULL;
    if (gkp == NULL || params == NULL)
        goto end;
    ASN1_OBJECT_free(gkp->key_params);
    /* The key parameters name only the agreement OID by key size: a 2012-256 key gets the 256-bit
       one, and any other type the 512-bit one. No digest is written. */
    gkp->key_params = OBJ_nid2obj(EVP_PKEY_get_base_id(pkey) == NID_id_GostR3410_2012_256
                                      ? NID_id_tc26_agreement_gost_3410_2012_256
                                      : NID_id_tc26_agreement_gost_3410_2012_512);
    params->length = i2d_GOST_KEY_PARAMS(gkp, &params->data);
    if (params->length <= 0)
        goto end;
    params->type = V_ASN1_SEQUENCE;
    result = params;
    params = NULL;
end:
    /* One error covers every failure path here. */
    if (result == NULL)
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
    ASN1_STRING_free(params);
    GOST_KEY_PARAMS_free(gkp);
    return result;
}

static int envelope_encrypt(EVP_PKEY *pkey, CMS_RecipientInfo *ri, const gost_ec_pkey_ctx *data)
{
    int nid;
    ASN1_STRING *params;
    /* Kuznyechik and Magma CTR transport use the matching KExp15 algorithm with the reduced
       parameters. Any other transport uses the key's own OID and full parameters. */
    if (data->transport_nid == NID_kuznyechik_ctr || data->transport_nid == NID_magma_ctr) {
        nid = data->transport_nid == NID_kuznyechik_ctr ? NID_kuznyechik_kexp15 : NID_magma_kexp15;
        params = kexp15_params(pkey);
    } else {
        nid = EVP_PKEY_get_base_id(pkey);
        params = encode_gost_algor_params(pkey);
    }
    /* Gives -1 when the parameters could not be built, and 0 when the recipient algorithm could
       not be set. */
    if (params == NULL)
        return -1;
    X509_ALGOR *alg = NULL;
    if (CMS_RecipientInfo_ktri_get0_algs(ri, NULL, NULL, &alg) <= 0 || alg == NULL
        || !X509_ALGOR_set0(alg, OBJ_nid2obj(nid), V_ASN1_SEQUENCE, params)) {
        ASN1_STRING_free(params);
        return 0;
    }
    return 1;
}

static int decrypt_ktri(CMS_RecipientInfo *ri, gost_ec_pkey_ctx *data)
{
    X509_ALGOR *alg = NULL;
    if (CMS_RecipientInfo_ktri_get0_algs(ri, NULL, NULL, &alg) <= 0 || alg == NULL) {
        ZV_GOST_RAISE(ZV_GOST_R_CANNOT_GET_RECIPIENT_ALGORITHM);
        return 0;
    }
    /* The recipient algorithm is checked before the context data, and each failure raises its own
       error. */
    if (data == NULL) {
        ZV_GOST_RAISE(ZV_GOST_R_NO_KEY_CONTEXT_DATA);
        return 0;
    }
    /* The GOST key OIDs mean 28147-89 transport; each KExp15 OID selects its own CTR cipher. */
    switch (OBJ_obj2nid(alg->algorithm)) {
    case NID_id_GostR3410_2001:
    case NID_id_GostR3410_2001DH:
    case NID_id_GostR3410_2012_256:
    case NID_id_GostR3410_2012_512: data->transport_nid = NID_id_Gost28147_89; return 1;
    case NID_magma_kexp15: data->transport_nid = NID_magma_ctr; return 1;
    case NID_kuznyechik_kexp15: data->transport_nid = NID_kuznyechik_ctr; return 1;
    default: ZV_GOST_RAISE(ZV_GOST_R_UNSUPPORTED_RECIPIENT_INFO); return 0;
    }
}

/* The originator's public key as a key of ours. NULL on failure (raised). */
static EVP_PKEY *originator_key(CMS_RecipientInfo *ri)
{
    X509_ALGOR *pubalg = NULL;
    ASN1_BIT_STRING *pubbits = NULL;
    if (CMS_RecipientInfo_kari_get0_orig_id(ri, &pubalg, &pubbits, NULL, NULL, NULL) <= 0)
        return NULL;
    if (pubalg == NULL || pubbits == NULL) {
        ZV_GOST_RAISE(ZV_GOST_R_NO_ORIGINATOR_KEY);
        return NULL;
    }
    EVP_PKEY *peer = EVP_PKEY_new();
    X509_PUBKEY *pub = X509_PUBKEY_new();
    if (peer == NULL || pub == NULL) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        goto fail;
    }
    const ASN1_OBJECT *obj = NULL;
    int ptype = V_ASN1_UNDEF;
    const void *pval = NULL;
    X509_ALGOR_get0(&obj, &ptype, &pval, pubalg);
    ASN1_STRING *params = NULL;
    /* Parameters and key bits are duplicated so the temporary X509_PUBKEY owns its own copies.
       When set0 fails it has taken neither, so both are freed here. Empty key bits are refused. */
    if (ptype == V_ASN1_SEQUENCE && pval != NULL)
        params = ASN1_STRING_dup(pval);
    unsigned char *bits = pubbits->length > 0 ? OPENSSL_memdup(pubbits->data, (size_t)pubbits->length) : NULL;
    if ((ptype == V_ASN1_SEQUENCE && params == NULL) || bits == NULL
        || !X509_PUBKEY_set0_param(pub, OBJ_dup(obj), ptype, params, bits, pubbits->length)) {
        ASN1_STRING_free(params);
        OPENSSL_free(bits);
        ZV_GOST_RAISE(ZV_GOST_R_PUBLIC_KEY_UNDEFINED);
        goto fail;
    }
    /* The decoded peer is a fresh software key of ours, and the caller frees it. */
    if (!pub_decode_gost_ec(peer, pub)) {
        ZV_GOST_RAISE(ZV_GOST_R_CANNOT_DECODE_ORIGINATOR_KEY);
        goto fail;
    }
    X509_PUBKEY_free(pub);
    return peer;
fail:
    X509_PUBKEY_free(pub);
    EVP_PKEY_free(peer);
    return NULL;
}

static int decrypt_kari(CMS_RecipientInfo *ri, EVP_PKEY_CTX *pctx)
{
    X509_ALGOR *alg = NULL;
    ASN1_OCTET_STRING *ukm = NULL;
    if (CMS_RecipientInfo_kari_get0_alg(ri, &alg, &ukm) <= 0 || alg == NULL)
        return 0;
    /* Without SEQUENCE parameters there is nothing to set up, and the step succeeds as is. */
    if (alg->parameter == NULL || alg->parameter->type != V_ASN1_SEQUENCE)
        return 1;
    const int nid = OBJ_obj2nid(alg->algorithm);
    const EVP_CIPHER *cipher = NULL;
    /* Only the KExp15 algorithms are accepted, and their cipher is found by short name. */
    if (nid == NID_magma_kexp15 || nid == NID_kuznyechik_kexp15)
        cipher = EVP_get_cipherbyname(OBJ_nid2sn(nid));
    if (cipher == NULL) {
        ZV_GOST_RAISE(ZV_GOST_R_UNSUPPORTED_KARI_CIPHER);
        return 0;
    }
    /* The IV follows the first 24 UKM bytes: 4 bytes for Magma, 8 for Kuznyechik. */
    const int iv_len = nid == NID_magma_kexp15 ? 4 : 8;
    /* For example, Kuznyechik needs at least 24 + 8 = 32 UKM bytes, and Magma 24 + 4 = 28. */
    if (ukm == NULL || ukm->length < KARI_IV_OFFSET + iv_len) {
        ZV_GOST_RAISE(ZV_GOST_R_UKM_TOO_SHORT);
        return 0;
    }
    /* The whole UKM goes to the key context before deriving. */
    if (EVP_PKEY_CTX_ctrl(pctx, -1, -1, EVP_PKEY_CTRL_SET_IV, ukm->length, ukm->data) < 1)
        return 0;
    EVP_PKEY *peer = originator_key(ri);
    if (peer == NULL)
        return 0;
    int ok = 0;
    unsigned char *shared = NULL;
    size_t shared_len = 0;
    if (EVP_PKEY_derive_set_peer(pctx, peer) <= 0) {
        ZV_GOST_RAISE(ZV_GOST_R_CANNOT_SET_PEER_KEY);
        goto end;
    }
    /* The first call asks for the shared key length, and the second fills the buffer. */
    if (EVP_PKEY_derive(pctx, NULL, &shared_len) <= 0 || (shared = OPENSSL_malloc(shared_len)) == NULL
        || EVP_PKEY_derive(pctx, shared, &shared_len) <= 0) {
        ZV_GOST_RAISE(ZV_GOST_R_ERROR_COMPUTING_SHARED_KEY);
        goto end;
    }
    EVP_CIPHER_CTX *cctx = CMS_RecipientInfo_kari_get0_ctx(ri);
    if (cctx == NULL) {
        ZV_GOST_RAISE(ZV_GOST_R_NO_CIPHER_CONTEXT);
        goto end;
    }
    /* The flag lets EVP initialise a key-wrap cipher in this context, keyed with the derived
       shared key. */
    EVP_CIPHER_CTX_set_flags(cctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    ok = EVP_DecryptInit_ex(cctx, cipher, NULL, shared, ukm->data + KARI_IV_OFFSET) == 1;
end:
    /* The shared key is wiped on every exit, including when it was never allocated. */
    OPENSSL_clear_free(shared, shared_len);
    EVP_PKEY_free(peer);
    return ok;
}

int zv_eng_ameth_cms_envelope(EVP_PKEY *pkey, long arg1, void *arg2)
{
    CMS_RecipientInfo *ri = arg2;
    EVP_PKEY_CTX *pctx = ri != NULL ? CMS_RecipientInfo_get0_pkey_ctx(ri) : NULL;
    if (pctx == NULL)
        return 0;
    gost_ec_pkey_ctx *data = EVP_PKEY_CTX_get_data(pctx);
    /* arg1 0 is encryption and needs the context data; anything else is decryption, dispatched on
       the recipient type. */
    if (arg1 == 0)
        return data != NULL ? envelope_encrypt(pkey, ri, data) : 0;
    switch (CMS_RecipientInfo_type(ri)) {
    case CMS_RECIPINFO_TRANS: return decrypt_ktri(ri, data);
    case CMS_RECIPINFO_AGREE: return decrypt_kari(ri, pctx);
    default: ZV_GOST_RAISE(ZV_GOST_R_UNSUPPORTED_RECIPIENT_INFO); return 0;
    }
}
