/*
 * Supplies the OpenSSL ASN.1 method callbacks of the GOST EC key types and the MAC key types, and
 * builds their method tables in zv_eng_register_ameth_gost. Reading a key (SubjectPublicKeyInfo,
 * key parameters, parameter copy) first builds a fresh software key from the key type and
 * parameter set. It puts that key into the EVP_PKEY through zv_eng_ameth_assign_ec_key and only
 * then fills in the public point. Writing goes the other way: the curve of the held EC_KEY picks
 * the parameter OID, and the public key bytes are wrapped in a DER OCTET STRING.
 */
#include "engine/orig/gost_ameth.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include "engine/crypto/ec.h"
#include "engine/gost_errors.h"
#include "engine/orig/gost_ameth_internal.h"
#include "engine/orig/gost_asn1.h"
#include "engine/orig/gost_pmeth.h"
#include "engine/soft/ec_key.h"
#include "engine/util/lookups.h"

static int is_gost_ec_nid(int nid)
{
    return nid == NID_id_GostR3410_2001 || nid == NID_id_GostR3410_2012_256 || nid == NID_id_GostR3410_2012_512;
}

static int is_mac_nid(int nid)
{
    return nid == NID_id_Gost28147_89_MAC || nid == NID_gost_mac_12 || nid == NID_kuznyechik_mac
           || nid == NID_magma_mac;
}

/* The digest a key of nid names in its parameters; NID_undef for others. */
static int params_digest_nid(int key_nid)
{
    switch (key_nid) {
    case NID_id_GostR3410_2012_256: return NID_id_GostR3411_2012_256;
    case NID_id_GostR3410_2012_512: return NID_id_GostR3411_2012_512;
    case NID_id_GostR3410_2001: return NID_id_GostR3411_94_CryptoProParamSet;
    default: return NID_undef;
    }
}

static int paramset_requires_digest(int nid)
{
    /* Relies on the CryptoPro parameter-set NIDs forming one contiguous range from A to XchB;
       every set in that range must name a digest in its key parameters. */
    return nid >= NID_id_GostR3410_2001_CryptoPro_A_ParamSet && nid <= NID_id_GostR3410_2001_CryptoPro_XchB_ParamSet;
}

static int paramset_allows_digest(int nid)
{
    /* Beyond the CryptoPro sets, only the four tc26 sets listed may carry a digest; decoding
       rejects a digest on any other set. */
    return paramset_requires_digest(nid) || nid == NID_id_tc26_gost_3410_2012_512_paramSetA
           || nid == NID_id_tc26_gost_3410_2012_512_paramSetB || nid == NID_id_tc26_gost_3410_2012_256_paramSetA
           || nid == NID_id_tc26_gost_3410_2012_512_paramSetC;
}

int zv_eng_ameth_assign_ec_key(EVP_PKEY *pkey, int nid, EC_KEY *key)
{
    /* OpenSSL keeps the old key when the type does not change: free it here. */
    EC_KEY *old = EVP_PKEY_get_base_id(pkey) == nid ? EVP_PKEY_get0(pkey) : NULL;
    if (!EVP_PKEY_assign(pkey, nid, key))
        return 0;
    /* If assign fails, the old key stays in pkey and is left alone. The old != key test keeps a
       reassignment of the same EC_KEY from freeing it. */
    if (old != NULL && old != key)
        EC_KEY_free(old);
    return 1;
}

void zv_eng_pkey_free(EVP_PKEY *pkey)
{
    EC_KEY_free(EVP_PKEY_get0(pkey));
}

static void mac_key_free(EVP_PKEY *pkey)
{
    /* Wipes the MAC key value before freeing it, so the secret does not linger in freed memory. */
    OPENSSL_clear_free(EVP_PKEY_get0(pkey), sizeof(gost_mac_key_value));
}

static int mac_ctrl(EVP_PKEY *pkey, int op, long arg1, void *arg2)
{
    (void)arg1;
    /* A MAC key's default digest is its own type, and 2 tells OpenSSL that this digest is
       mandatory; every other op gets -2, meaning unsupported. */
    if (op == ASN1_PKEY_CTRL_DEFAULT_MD_NID && arg2 != NULL) {
        *(int *)arg2 = EVP_PKEY_get_id(pkey);
        return 2;
    }
    return -2;
}

static const EC_KEY *ec_key_of(const EVP_PKEY *pkey)
{
    return pkey != NULL ? EVP_PKEY_get0(pkey) : NULL;
}

ASN1_STRING *encode_gost_algor_params(const EVP_PKEY *pkey)
{
    ASN1_STRING *params = ASN1_STRING_new();
    GOST_KEY_PARAMS *gkp = GOST_KEY_PARAMS_new();
    ASN1_STRING *result = NULL;
    if (params == NULL || gkp == NULL) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        goto end;
    }
    const EC_KEY *key = ec_key_of(pkey);
    const EC_GROUP *group = key != NULL ? EC_KEY_get0_group(key) : NULL;
    const int curve = group != NULL ? EC_GROUP_get_curve_name(group) : NID_undef;
    if (curve == NID_undef) {
        ZV_GOST_RAISE(ZV_GOST_R_INVALID_PARAMSET);
        goto end;
    }
    /* The parameter set is the curve name of the key's group; a key without a group or without a
       named curve was refused above. */
    ASN1_OBJECT_free(gkp->key_params);
    gkp->key_params = OBJ_nid2obj(curve);
    /* The digest OID is written only for sets that allow one, and it comes from the key type, not
       the curve. For example, a 2012-256 key on tc26 256 paramSetA gets the 2012-256 digest, and a
       2001 key on a CryptoPro set gets the CryptoPro 3411-94 parameters. */
    if (paramset_allows_digest(curve)) {
        ASN1_OBJECT_free(gkp->hash_alg);
        gkp->hash_alg = OBJ_nid2obj(params_digest_nid(EVP_PKEY_get_base_id(pkey)));
    }
    /* With params->data still NULL, i2d allocates the DER buffer into it; a length of 0 or less
       means failure. */
    params->length = i2d_GOST_KEY_PARAMS(gkp, &params->data);
    if (params->length <= 0) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        goto end;
    }
    params->type = V_ASN1_SEQUENCE;
    /* Ownership moves to result, so the shared cleanup frees only gkp. */
    result = params;
    params = NULL;
end:
    ASN1_STRING_free(params);
    GOST_KEY_PARAMS_free(gkp);
    return result;
}

int decode_gost_algor_params(EVP_PKEY *pkey, const X509_ALGOR *algor)
{
    if (pkey == NULL || algor == NULL)
        return 0;
    const ASN1_OBJECT *alg_obj = NULL;
    int ptype = V_ASN1_UNDEF;
    const void *pval = NULL;
    X509_ALGOR_get0(&alg_obj, &ptype, &pval, algor);
    /* The parameters must be a SEQUENCE string; absent or other-typed parameters are a format
       error. */
    if (ptype != V_ASN1_SEQUENCE || pval == NULL) {
        ZV_GOST_RAISE(ZV_GOST_R_BAD_KEY_PARAMETERS_FORMAT);
        return 0;
    }
    const int key_nid = OBJ_obj2nid(alg_obj);
    const ASN1_STRING *pstr = pval;
    const unsigned char *p = pstr->data;
    GOST_KEY_PARAMS *gkp = d2i_GOST_KEY_PARAMS(NULL, &p, pstr->length);
    if (gkp == NULL) {
        ZV_GOST_RAISE(ZV_GOST_R_BAD_PKEY_PARAMETERS_FORMAT);
        return 0;
    }
    const int paramset = OBJ_obj2nid(gkp->key_params);
    const int has_digest = gkp->hash_alg != NULL;
    /* Every needed value is read out before gkp is freed on the next line. */
    const int digest = has_digest ? OBJ_obj2nid(gkp->hash_alg) : NID_undef;
    GOST_KEY_PARAMS_free(gkp);
    /* Checks run in order: known set, digest present where required, digest absent where not
       allowed, and digest matching the key type. For example, a 2012-512 key whose parameters name
       the 2012-256 digest fails the last test. */
    if (paramset == NID_undef || (paramset_requires_digest(paramset) && !has_digest)
        || (!paramset_allows_digest(paramset) && has_digest)
        || (has_digest && digest != params_digest_nid(key_nid))) {
        ZV_GOST_RAISE(ZV_GOST_R_BAD_KEY_PARAMETERS_FORMAT);
        return 0;
    }
    /* Parameters that pass these checks but belong to a key type outside the three GOST EC types
       give 0 with no error raised. */
    if (!is_gost_ec_nid(key_nid))
        return 0;
    /* A fresh software key, with no public point yet, replaces whatever pkey held. */
    EC_KEY *key = zv_eng_soft_ec_key_create(key_nid, paramset);
    if (key == NULL)
        return 0;
    if (!zv_eng_ameth_assign_ec_key(pkey, key_nid, key)) {
        EC_KEY_free(key);
        return 0;
    }
    return 1;
}

int pub_decode_gost_ec(EVP_PKEY *pkey, const X509_PUBKEY *pub)
{
    const unsigned char *bits = NULL;
    int bits_len = 0;
    X509_ALGOR *algor = NULL;
    if (!X509_PUBKEY_get0_param(NULL, &bits, &bits_len, &algor, pub))
        return 0;
    if (!decode_gost_algor_params(pkey, algor))
        return 0;
    /* The key bits are themselves a DER OCTET STRING, and its content is the raw key handed to the
       software key's set_pub_key. */
    ASN1_OCTET_STRING *octet = d2i_ASN1_OCTET_STRING(NULL, &bits, bits_len);
    if (octet == NULL) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    int ok = 0;
    zv_eng_ec_key object = zv_eng_get0_ec_key(EVP_PKEY_get0(pkey));
    /* If pkey's engine key object is not a software key, ok stays 0. Either way, pkey keeps the
       new key assigned above. */
    const zv_eng_soft_ec_key_ops *soft = zv_eng_soft_ec_key_ops_of(&object);
    if (soft != NULL)
        ok = soft->set_pub_key(&object, octet->data, (size_t)octet->length);
    ASN1_OCTET_STRING_free(octet);
    return ok;
}

int pub_encode_gost_ec(X509_PUBKEY *pub, const EVP_PKEY *pkey)
{
    const EC_KEY *key = ec_key_of(pkey);
    size_t len = 0;
    /* The first call, with a NULL buffer, only asks for the length of the public key bytes. */
    if (key == NULL || !zv_eng_public_key_to_buf(key, NULL, &len))
        return 0;
    unsigned char *bytes = OPENSSL_malloc(len);
    if (bytes == NULL) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    int ok = 0;
    unsigned char *der = NULL;
    ASN1_STRING *params = NULL;
    ASN1_OCTET_STRING *octet = NULL;
    if (!zv_eng_public_key_to_buf(key, bytes, &len))
        goto end;
    octet = ASN1_OCTET_STRING_new();
    if (octet == NULL || !ASN1_OCTET_STRING_set(octet, bytes, (int)len)) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        goto end;
    }
    const int der_len = i2d_ASN1_OCTET_STRING(octet, &der);
    if (der_len <= 0) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        goto end;
    }
    params = encode_gost_algor_params(pkey);
    if (params == NULL) {
        ZV_GOST_RAISE(ERR_R_INTERNAL_ERROR);
        goto end;
    }
    /* On success X509_PUBKEY takes params and der, so both are cleared to keep the cleanup from
       freeing them; octet and bytes are always freed. */
    if (!X509_PUBKEY_set0_param(pub, OBJ_nid2obj(EVP_PKEY_get_base_id(pkey)), V_ASN1_SEQUENCE, params, der,
                                der_len))
        goto end;
    params = NULL;
    der = NULL;
    ok = 1;
end:
    ASN1_STRING_free(params);
    OPENSSL_free(der);
    ASN1_OCTET_STRING_free(octet);
    OPENSSL_free(bytes);
    return ok;
}

static int pub_cmp_gost_ec(const EVP_PKEY *a, const EVP_PKEY *b)
{
    const EC_KEY *ka = ec_key_of(a);
    const EC_KEY *kb = ec_key_of(b);
    if (ka == NULL || kb == NULL)
        return 0;
    const EC_POINT *pa = EC_KEY_get0_public_key(ka);
    const EC_POINT *pb = EC_KEY_get0_public_key(kb);
    const EC_GROUP *group = EC_KEY_get0_group(ka);
    if (pa == NULL || pb == NULL || group == NULL)
        return 0;
    /* EC_POINT_cmp gives 0 for equal points and -1 on error, so an error counts as different. Only
       a's group is used for both points. */
    return EC_POINT_cmp(group, pa, pb, NULL) == 0;
}

static int pkey_bits_gost(const EVP_PKEY *pkey)
{
    const int bits = zv_eng_key_type_bits(EVP_PKEY_get_base_id(pkey));
    /* A 0 from the lookup becomes -1. The same callback also serves as the security-bits query. */
    return bits != 0 ? bits : -1;
}

static int pkey_size_gost(const EVP_PKEY *pkey)
{
    /* Size in bytes reported to OpenSSL for the key type; 2001, 94 and 2012-256 all share 64. */
    switch (EVP_PKEY_get_base_id(pkey)) {
    case NID_id_GostR3410_2001:
    case NID_id_GostR3410_94:
    case NID_id_GostR3410_2012_256: return 64;
    case NID_id_GostR3410_2012_512: return 128;
    default: return -1;
    }
}

static int param_missing_gost_ec(const EVP_PKEY *pkey)
{
    const EC_KEY *key = ec_key_of(pkey);
    /* Parameters count as missing when there is no EC_KEY or it has no group. */
    return key == NULL || EC_KEY_get0_group(key) == NULL;
}

static int param_cmp_gost_ec(const EVP_PKEY *a, const EVP_PKEY *b)
{
    const EC_KEY *ka = ec_key_of(a);
    const EC_KEY *kb = ec_key_of(b);
    const EC_GROUP *ga = ka != NULL ? EC_KEY_get0_group(ka) : NULL;
    const EC_GROUP *gb = kb != NULL ? EC_KEY_get0_group(kb) : NULL;
    /* Equal parameters means equal curve names; if either side lacks a group, they never compare
       equal. */
    return ga != NULL && gb != NULL && EC_GROUP_get_curve_name(ga) == EC_GROUP_get_curve_name(gb);
}

int param_copy_gost_ec(EVP_PKEY *to, const EVP_PKEY *from)
{
    const EC_KEY *src = ec_key_of(from);
    const EC_GROUP *group = src != NULL ? EC_KEY_get0_group(src) : NULL;
    if (group == NULL)
        return 0;
    const int nid = EVP_PKEY_get_base_id(from);
    /* Only the key type and curve are copied: to gets a new software key with no key material,
       replacing anything it held. */
    EC_KEY *key = zv_eng_soft_ec_key_create(nid, EC_GROUP_get_curve_name(group));
    if (key == NULL)
        return 0;
    if (!zv_eng_ameth_assign_ec_key(to, nid, key)) {
        ZV_GOST_RAISE(ERR_R_INTERNAL_ERROR);
        EC_KEY_free(key);
        return 0;
    }
    return 1;
}

static int param_decode_gost_2001(EVP_PKEY *pkey, const unsigned char **pder, int derlen)
{
    /* The 2001 parameter encoding is a bare OBJECT IDENTIFIER of the parameter set, and d2i
       advances *pder past it. */
    ASN1_OBJECT *obj = d2i_ASN1_OBJECT(NULL, pder, derlen);
    if (obj == NULL)
        return 0;
    const int paramset = OBJ_obj2nid(obj);
    ASN1_OBJECT_free(obj);
    EC_KEY *key = zv_eng_soft_ec_key_create(NID_id_GostR3410_2001, paramset);
    if (key == NULL)
        return 0;
    if (!zv_eng_ameth_assign_ec_key(pkey, NID_id_GostR3410_2001, key)) {
        EC_KEY_free(key);
        return 0;
    }
    return 1;
}

static int param_encode_gost_2001(const EVP_PKEY *pkey, unsigned char **pder)
{
    const EC_KEY *key = ec_key_of(pkey);
    const EC_GROUP *group = key != NULL ? EC_KEY_get0_group(key) : NULL;
    if (group == NULL)
        return 0;
    /* Returns the DER length from i2d, or 0 when the key has no group. */
    return i2d_ASN1_OBJECT(OBJ_nid2obj(EC_GROUP_get_curve_name(group)), pder);
}

int zv_eng_register_ameth_gost(int nid, EVP_PKEY_ASN1_METHOD **out, const char *pem_str, const char *info)
{
    *out = EVP_PKEY_asn1_new(nid, ASN1_PKEY_SIGPARAM_NULL, pem_str, info);
    if (*out == NULL)
        return 0;
    EVP_PKEY_ASN1_METHOD *m = *out;
    if (is_gost_ec_nid(nid)) {
        const int is_2001 = nid == NID_id_GostR3410_2001;
        EVP_PKEY_asn1_set_free(m, zv_eng_pkey_free);
        EVP_PKEY_asn1_set_private(m, priv_decode_gost, zv_eng_ameth_priv_encode, zv_eng_ameth_priv_print);
        /* Only the 2001 type gets parameter decoding, encoding and printing; the 2012 types keep
           the missing, copy and compare callbacks. */
        EVP_PKEY_asn1_set_param(m, is_2001 ? param_decode_gost_2001 : NULL, is_2001 ? param_encode_gost_2001 : NULL,
                                param_missing_gost_ec, param_copy_gost_ec, param_cmp_gost_ec,
                                is_2001 ? zv_eng_ameth_param_print : NULL);
        EVP_PKEY_asn1_set_public(m, pub_decode_gost_ec, pub_encode_gost_ec, pub_cmp_gost_ec, zv_eng_ameth_pub_print,
                                 pkey_size_gost, pkey_bits_gost);
        EVP_PKEY_asn1_set_ctrl(m, zv_eng_ameth_ctrl);
        EVP_PKEY_asn1_set_security_bits(m, pkey_bits_gost);
        return 1;
    }
    if (is_mac_nid(nid)) {
        EVP_PKEY_asn1_set_free(m, mac_key_free);
        EVP_PKEY_asn1_set_ctrl(m, mac_ctrl);
        return 1;
    }
    /* A nid that is neither a GOST EC type nor a MAC type frees the new method and reports failure
       with *out NULL. */
    EVP_PKEY_asn1_free(m);
    *out = NULL;
    return 0;
}
