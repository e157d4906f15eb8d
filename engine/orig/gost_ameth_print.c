/*
 * Prints GOST elliptic-curve keys as text for the ASN.1 method print callbacks. Each level prints
 * its own part and then calls the next one down. The private print writes the private scalar and
 * calls the public print. The public print writes the affine X and Y coordinates and calls the
 * parameter print, which writes the curve name. A full private-key dump is therefore a private
 * line, a public block and a parameter-set line. Any failed write makes the whole call return 0.
 */
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "engine/gost_errors.h"
#include "engine/orig/gost_ameth_internal.h"

/* Reads the affine coordinates of the public point into two BN_CTX temporaries and writes them in
   hex under a "Public key:" heading. A key with no group or no point raises an EC library error
   instead of printing. */
static int print_gost_ec_pub(BIO *out, const EVP_PKEY *pkey, int indent)
{
    const EC_KEY *key = EVP_PKEY_get0(pkey);
    const EC_GROUP *group = key != NULL ? EC_KEY_get0_group(key) : NULL;
    const EC_POINT *point = key != NULL ? EC_KEY_get0_public_key(key) : NULL;
    if (group == NULL || point == NULL) {
        ZV_GOST_RAISE(ERR_R_EC_LIB);
        return 0;
    }
    BN_CTX *ctx = BN_CTX_new();
    if (ctx == NULL) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    int ok = 0;
    BN_CTX_start(ctx);
    BIGNUM *x = BN_CTX_get(ctx);
    BIGNUM *y = BN_CTX_get(ctx);
    /* BN_CTX_get returns NULL for every call after the first failure, so checking y alone also
       covers x. */
    if (y == NULL) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        goto end;
    }
    if (!EC_POINT_get_affine_coordinates(group, point, x, y, ctx)) {
        ZV_GOST_RAISE(ERR_R_EC_LIB);
        goto end;
    }
    /* The && chain stops at the first failed write, and ok stays 0 in that case. Both coordinates
       are indented three columns deeper than the heading, and each indent is capped at 128. */
    ok = BIO_indent(out, indent, 128) && BIO_printf(out, "Public key:\n") > 0 && BIO_indent(out, indent + 3, 128)
         && BIO_printf(out, "X:") > 0 && BN_print(out, x) && BIO_printf(out, "\n") > 0
         && BIO_indent(out, indent + 3, 128) && BIO_printf(out, "Y:") > 0 && BN_print(out, y)
         && BIO_printf(out, "\n") > 0;
end:
    BN_CTX_end(ctx);
    BN_CTX_free(ctx);
    return ok;
}

int zv_eng_ameth_param_print(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx)
{
    (void)pctx;
    const EC_KEY *key = EVP_PKEY_get0(pkey);
    const EC_GROUP *group = key != NULL ? EC_KEY_get0_group(key) : NULL;
    const int nid = group != NULL ? EC_GROUP_get_curve_name(group) : NID_undef;
    const char *name = OBJ_nid2ln(nid);
    /* A group with no curve name, or one whose name lookup returns NULL, prints an empty name
       rather than failing. */
    return BIO_indent(out, indent, 128) && BIO_printf(out, "Parameter set: %s\n", name != NULL ? name : "") > 0;
}

int zv_eng_ameth_pub_print(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx)
{
    if (!print_gost_ec_pub(out, pkey, indent))
        return 0;
    return zv_eng_ameth_param_print(out, pkey, indent, pctx);
}

int zv_eng_ameth_priv_print(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx)
{
    const EC_KEY *key = EVP_PKEY_get0(pkey);
    const BIGNUM *d = key != NULL ? EC_KEY_get0_private_key(key) : NULL;
    if (!BIO_indent(out, indent, 128) || BIO_printf(out, "Private key: ") <= 0)
        return 0;
    /* A key without a private scalar prints "<undefined>" and carries on, so a public-only key
       still prints its public part and parameters. */
    if (d != NULL ? !BN_print(out, d) : BIO_printf(out, "<undefined>") <= 0)
        return 0;
    if (BIO_printf(out, "\n") <= 0)
        return 0;
    return zv_eng_ameth_pub_print(out, pkey, indent, pctx);
}
