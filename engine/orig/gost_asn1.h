/* The GOST ASN.1 structures: key algorithm parameters, key transport and
 * cipher parameters. Each is an OpenSSL sequence item with the usual
 * d2i_/i2d_/_new/_free functions (DER when encoded). */
#ifndef ZV_ENGINE_ORIG_GOST_ASN1_H
#define ZV_ENGINE_ORIG_GOST_ASN1_H

#include <openssl/asn1.h>
#include <openssl/asn1t.h>
#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The algorithm parameters of a GOST public key. Fields marked OPTIONAL are NULL when absent after
   d2i and are omitted by i2d. */
typedef struct {
    ASN1_OBJECT *key_params;
    ASN1_OBJECT *hash_alg;      /* OPTIONAL */
    ASN1_OBJECT *cipher_params; /* OPTIONAL */
} GOST_KEY_PARAMS;

typedef struct {
    ASN1_OCTET_STRING *encrypted_key;
    ASN1_OCTET_STRING *imit;
} GOST_KEY_INFO;

typedef struct {
    ASN1_OBJECT *cipher;
    /* The [0] IMPLICIT tag replaces the X509_PUBKEY's own SEQUENCE tag on the wire. */
    X509_PUBKEY *ephem_key; /* [0] IMPLICIT, OPTIONAL */
    ASN1_OCTET_STRING *eph_iv;
} GOST_KEY_AGREEMENT_INFO;

/* Nests GOST_KEY_INFO and GOST_KEY_AGREEMENT_INFO. Freeing the transport also frees both nested
   items. */
typedef struct {
    GOST_KEY_INFO *key_info;
    GOST_KEY_AGREEMENT_INFO *key_agreement_info; /* [0] IMPLICIT */
} GOST_KEY_TRANSPORT;

typedef struct {
    ASN1_OCTET_STRING *psexp;
    X509_PUBKEY *ephem_key;
    ASN1_OCTET_STRING *ukm; /* OPTIONAL */
} PSKeyTransport_gost;

typedef struct {
    ASN1_OCTET_STRING *iv;
    ASN1_OBJECT *enc_param_set;
} GOST_CIPHER_PARAMS;

typedef struct {
    ASN1_OCTET_STRING *ukm;
} GOST2015_CIPHER_PARAMS;

/* Read by the private-key decoder when the private field is a sequence. masked_priv_key holds the
   key chunk followed by mask chunks, each the key's byte length. */
typedef struct {
    ASN1_OCTET_STRING *masked_priv_key;
    ASN1_OCTET_STRING *public_key;
} MASKED_GOST_KEY;

typedef struct {
    GOST_KEY_TRANSPORT *gkt;
} GOST_CLIENT_KEY_EXCHANGE_PARAMS;

DECLARE_ASN1_FUNCTIONS(GOST_KEY_PARAMS)
DECLARE_ASN1_FUNCTIONS(GOST_KEY_INFO)
DECLARE_ASN1_FUNCTIONS(GOST_KEY_AGREEMENT_INFO)
DECLARE_ASN1_FUNCTIONS(GOST_KEY_TRANSPORT)
DECLARE_ASN1_FUNCTIONS(PSKeyTransport_gost)
DECLARE_ASN1_FUNCTIONS(GOST_CIPHER_PARAMS)
DECLARE_ASN1_FUNCTIONS(GOST2015_CIPHER_PARAMS)
DECLARE_ASN1_FUNCTIONS(MASKED_GOST_KEY)
DECLARE_ASN1_FUNCTIONS(GOST_CLIENT_KEY_EXCHANGE_PARAMS)

#ifdef __cplusplus
}
#endif

#endif
