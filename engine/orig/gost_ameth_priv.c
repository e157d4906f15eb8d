/*
 * Reads and writes the private key field of PKCS#8 for GOST EC keys. Decoding first applies the
 * algorithm parameters to the key, because the group's order is needed both to unmask the scalar
 * and to range-check it. The private field may be raw little-endian chunks (a key times masks), a
 * DER OCTET STRING, a DER INTEGER or a masked-key sequence. The scalar must lie in [1, q - 1]
 * before it is handed to the software key object. Encoding always writes the unmasked scalar as a
 * little-endian OCTET STRING of the key's byte length.
 */
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/x509.h>

#include "engine/gost_errors.h"
#include "engine/orig/gost_ameth.h"
#include "engine/orig/gost_ameth_internal.h"
#include "engine/orig/gost_asn1.h"
#include "engine/soft/ec_key.h"
#include "engine/util/lookups.h"

/* Private key length in bytes for a key type; 0 for others. */
static int private_len(int nid)
{
    /* For example, a type of 256 bits gives chunks of 32 bytes. A type for which the bits lookup
       gives 0 makes callers reject the key. */
    return zv_eng_key_type_bits(nid) / 8;
}

/* d = first chunk times every further chunk modulo the group order, all
 * chunks little-endian. NULL on any failure. */
static BIGNUM *unmask_gost_priv_key(const EVP_PKEY *pkey, const unsigned char *bytes, int chunk, int masks)
{
    /* Chunk 0 is the masked key itself. With no masks it is returned unreduced, and
       private_in_range then rejects values of q or more. */
    BIGNUM *d = BN_lebin2bn(bytes, chunk, NULL);
    if (d == NULL || masks == 0)
        return d;
    BN_CTX *ctx = BN_CTX_secure_new();
    BIGNUM *q = BN_new();
    BIGNUM *mask = BN_secure_new();
    const EC_KEY *key = EVP_PKEY_get0(pkey);
    const EC_GROUP *group = key != NULL ? EC_KEY_get0_group(key) : NULL;
    int ok = ctx != NULL && q != NULL && mask != NULL && group != NULL && EC_GROUP_get_order(group, q, ctx);
    /* Masks are applied from the last chunk back to chunk 1. For example, 96 bytes with a 32-byte
       chunk give masks = 2 and d = c0 * c2 * c1 mod q. */
    for (int i = masks; ok && i >= 1; --i)
        ok = BN_lebin2bn(bytes + (size_t)i * (size_t)chunk, chunk, mask) != NULL && BN_mod_mul(d, d, mask, q, ctx);
    BN_CTX_free(ctx);
    BN_free(q);
    /* The mask and, on failure, the partial d are cleared before being freed, because both hold
       key material. */
    BN_clear_free(mask);
    if (!ok) {
        BN_clear_free(d);
        return NULL;
    }
    return d;
}

static BIGNUM *decode_private_field(const EVP_PKEY *pkey, const unsigned char *bytes, int len, int chunk)
{
    if (len <= 0)
        return NULL;
    /* The raw-chunk form is tried first, so any field whose length is a multiple of chunk is read
       as key and masks and never parsed as DER. */
    if (len % chunk == 0)
        return unmask_gost_priv_key(pkey, bytes, chunk, len / chunk - 1);
    const unsigned char *p = bytes;
    BIGNUM *d = NULL;
    switch (bytes[0]) {
    case V_ASN1_OCTET_STRING: {
        ASN1_OCTET_STRING *octet = d2i_ASN1_OCTET_STRING(NULL, &p, len);
        /* A bare OCTET STRING is accepted only at 32 or 64 bytes, whatever the key type. Its range
           is checked later against q. */
        if (octet != NULL && (octet->length == 32 || octet->length == 64))
            d = BN_lebin2bn(octet->data, octet->length, NULL);
        ASN1_OCTET_STRING_free(octet);
        break;
    }
    case V_ASN1_INTEGER: {
        ASN1_INTEGER *integer = d2i_ASN1_INTEGER(NULL, &p, len);
        if (integer != NULL)
            d = ASN1_INTEGER_to_BN(integer, NULL);
        ASN1_INTEGER_free(integer);
        break;
    }
    case V_ASN1_SEQUENCE | V_ASN1_CONSTRUCTED: {
        MASKED_GOST_KEY *masked = d2i_MASKED_GOST_KEY(NULL, &p, len);
        /* The masked key of the sequence follows the same chunk layout as the raw form. Its
           public_key member is not read here. */
        if (masked != NULL && masked->masked_priv_key->length > 0 && masked->masked_priv_key->length % chunk == 0)
            d = unmask_gost_priv_key(pkey, masked->masked_priv_key->data, chunk,
                                     masked->masked_priv_key->length / chunk - 1);
        MASKED_GOST_KEY_free(masked);
        break;
    }
    default:
        break;
    }
    return d;
}

/* A private key lies in [1, q - 1]. The curve arithmetic reads only q's bit
 * length of d while signing takes all of it modulo q, so a larger value signed
 * as one key and gave the public key of another. */
static int private_in_range(const EVP_PKEY *pkey, const BIGNUM *d)
{
    const EC_KEY *key = EVP_PKEY_get0(pkey);
    const EC_GROUP *group = key != NULL ? EC_KEY_get0_group(key) : NULL;
    const BIGNUM *q = group != NULL ? EC_GROUP_get0_order(group) : NULL;
    /* Zero, negative values and anything of q or more are refused. A group without an order
       refuses every value. */
    return q != NULL && !BN_is_zero(d) && !BN_is_negative(d) && BN_cmp(d, q) < 0;
}

int priv_decode_gost(EVP_PKEY *pkey, const PKCS8_PRIV_KEY_INFO *p8)
{
    const unsigned char *bytes = NULL;
    int len = 0;
    const X509_ALGOR *algor = NULL;
    if (!PKCS8_pkey_get0(NULL, &bytes, &len, &algor, p8))
        return 0;
    /* The algorithm parameters set the key's group. Without that group, unmasking and the range
       check both fail. */
    if (!decode_gost_algor_params(pkey, algor))
        return 0;
    const int chunk = private_len(EVP_PKEY_get_base_id(pkey));
    BIGNUM *d = chunk != 0 ? decode_private_field(pkey, bytes, len, chunk) : NULL;
    if (d != NULL && !private_in_range(pkey, d)) {
        BN_clear_free(d);
        d = NULL;
    }
    /* Every decode failure, including one outside the range, is reported as an invalid parameter
       set. */
    if (d == NULL) {
        ZV_GOST_RAISE(ZV_GOST_R_INVALID_PARAMSET);
        return 0;
    }
    int ok = 0;
    zv_eng_ec_key object = zv_eng_get0_ec_key(EVP_PKEY_get0(pkey));
    const zv_eng_soft_ec_key_ops *soft = zv_eng_soft_ec_key_ops_of(&object);
    if (soft != NULL)
        ok = soft->set_priv_key(&object, d);
    /* d is cleared and freed whether or not set_priv_key succeeded. */
    BN_clear_free(d);
    return ok;
}

int zv_eng_ameth_priv_encode(PKCS8_PRIV_KEY_INFO *p8, const EVP_PKEY *pkey)
{
    const int n = private_len(EVP_PKEY_get_base_id(pkey));
    const EC_KEY *key = EVP_PKEY_get0(pkey);
    const BIGNUM *d = key != NULL ? EC_KEY_get0_private_key(key) : NULL;
    if (n == 0 || d == NULL)
        return 0;
    ASN1_STRING *params = encode_gost_algor_params(pkey);
    if (params == NULL)
        return 0;
    int ok = 0;
    /* Holds up to 64 bytes, the scalar length of a 512-bit key. */
    unsigned char buf[64];
    unsigned char *der = NULL;
    int der_len = 0;
    ASN1_OCTET_STRING *octet = NULL;
    /* BN_bn2lebinpad returns -1 when d needs more than n bytes. Such a key is not encoded. */
    if (BN_bn2lebinpad(d, buf, n) != n)
        goto end;
    octet = ASN1_OCTET_STRING_new();
    if (octet == NULL || !ASN1_OCTET_STRING_set(octet, buf, n))
        goto end;
    der_len = i2d_ASN1_OCTET_STRING(octet, &der);
    if (der_len <= 0)
        goto end;
    /* The parameters are stored as a SEQUENCE. On success p8 owns params and der, so the local
       pointers are cleared below to keep the cleanup from freeing them. */
    if (!PKCS8_pkey_set0(p8, OBJ_nid2obj(EVP_PKEY_get_base_id(pkey)), 0, V_ASN1_SEQUENCE, params, der, der_len))
        goto end;
    params = NULL;
    der = NULL;
    ok = 1;
end:
    /* Every copy of the scalar (stack buffer, octet data and, on failure, the DER) is wiped before
       being released. */
    OPENSSL_cleanse(buf, sizeof(buf));
    if (octet != NULL)
        OPENSSL_cleanse(octet->data, (size_t)octet->length);
    ASN1_OCTET_STRING_free(octet);
    OPENSSL_clear_free(der, der_len > 0 ? (size_t)der_len : 0);
    ASN1_STRING_free(params);
    return ok;
}
