/* GOST 28147-89 crypter (gost89, gost89-cnt, gost89-cnt-12, gost89-cbc,
 * gost89-ecb): S-box parameter set and CryptoPro key meshing. */
#include <stdbool.h>
#include <string.h>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "engine/crypter/crypter.h"
#include "engine/util/lookups.h"
#include "engine/engine_errors.h"
#include "engine/engine_objects.h"
#include "engine/orig/gost_asn1.h"

/* Record with the base first. key_mesh 0 means no meshing, and a positive value is passed on as
   the section size. */
typedef struct gost89_rec {
    zv_eng_crypter_rec base;
    int key_mesh; /* -1 = default meshing */
    int paramset; /* S-box parameter-set NID */
} gost89_rec;

/* The cast holds because the constructor and gost89_clone both allocate sizeof(gost89_rec). */
static gost89_rec *rec_of(const zv_eng_crypter *self)
{
    return (gost89_rec *)self->rec;
}

/* Copies the meshing choice and the parameter set, and leaves the rest to
   zv_eng_crypter_clone_finish. */
static zv_eng_crypter gost89_clone(const zv_eng_crypter *self, EVP_CIPHER_CTX *new_ctx)
{
    zv_eng_crypter c = zv_eng_crypter_alloc(self->ops, sizeof(gost89_rec), new_ctx);
    if (c.rec == NULL)
        return c;
    rec_of(&c)->key_mesh = rec_of(self)->key_mesh;
    rec_of(&c)->paramset = rec_of(self)->paramset;
    return zv_eng_crypter_clone_finish(c, new_ctx, self);
}

/* The S-box parameter set, not the context NID, decides the library algorithm id. */
static uint32_t gost89_alg(const zv_eng_crypter *self)
{
    return (uint32_t)zv_eng_cipher_paramset_to_alg((unsigned)rec_of(self)->paramset);
}

static void gost89_fill_params(const zv_eng_crypter *self, zv_crypt_cipher_params *params)
{
    const gost89_rec *rec = rec_of(self);
    zv_eng_crypter_fill_ctx_params(rec->base.ctx, true, params);
    /* Examples: key_mesh 0 gives no rekeying and section 0. -1 gives default rekeying with section
       0. 1024 gives default rekeying with section 1024. */
    params->rekey = rec->key_mesh == 0 ? ZV_CRYPT_REKEY_NONE : ZV_CRYPT_REKEY_DEFAULT;
    params->section = rec->key_mesh > 0 ? (uint64_t)rec->key_mesh : 0;
}

/* Only EVP_CTRL_KEY_MESH is handled, and its arg is stored unchecked. Every other control returns
   -1. */
static int gost89_ctrl(zv_eng_crypter *self, int type, int arg, void *ptr)
{
    (void)ptr;
    if (type == EVP_CTRL_KEY_MESH) {
        rec_of(self)->key_mesh = arg;
        return 1;
    }
    return -1;
}

static int gost89_asn1_to_param(zv_eng_crypter *self, ASN1_TYPE *type)
{
    gost89_rec *rec = rec_of(self);
    if (!zv_eng_crypter_may_read_params(self, type))
        return -1;
    const unsigned char *p = type->value.sequence->data;
    GOST_CIPHER_PARAMS *gcp = d2i_GOST_CIPHER_PARAMS(NULL, &p, type->value.sequence->length);
    if (gcp == NULL) {
        ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
        return -1;
    }
    int ret = -1;
    const int iv_len = EVP_CIPHER_CTX_get_iv_length(rec->base.ctx);
    const int nid = OBJ_obj2nid(gcp->enc_param_set);
    /* The IV must be exactly the context's IV length and the OID must name a known object. Only
       then are the parameter set and the IV changed, both at once. */
    if (ASN1_STRING_length(gcp->iv) != iv_len) {
        ZV_ENG_RAISE(ZV_ENG_R_INVALID_IV_LENGTH);
    } else if (nid == NID_undef) {
        ZV_ENG_RAISE(ZV_ENG_R_INVALID_CIPHER_PARAM_OID);
    } else {
        rec->paramset = nid;
        memcpy(EVP_CIPHER_CTX_iv_noconst(rec->base.ctx), ASN1_STRING_get0_data(gcp->iv),
               (size_t)iv_len);
        ret = 1;
    }
    /* The decoded parameters are freed on every path. */
    GOST_CIPHER_PARAMS_free(gcp);
    return ret;
}

static int gost89_param_to_asn1(zv_eng_crypter *self, ASN1_TYPE *type)
{
    gost89_rec *rec = rec_of(self);
    EVP_CIPHER_CTX *ctx = rec->base.ctx;
    GOST_CIPHER_PARAMS *gcp = GOST_CIPHER_PARAMS_new();
    if (gcp == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return -1;
    }
    int ret = -1;
    unsigned char *der = NULL;
    /* The object made by GOST_CIPHER_PARAMS_new is released before the parameter set's object
       takes its place. */
    ASN1_OBJECT_free(gcp->enc_param_set);
    gcp->enc_param_set = OBJ_nid2obj(rec->paramset);
    if (!ASN1_OCTET_STRING_set(gcp->iv, EVP_CIPHER_CTX_iv(ctx),
                               EVP_CIPHER_CTX_get_iv_length(ctx))) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
    } else {
        /* The current parameter set and IV are DER-encoded as a GOST_CIPHER_PARAMS sequence into
           the ASN1_TYPE. The DER buffer is freed on every path. */
        const int len = i2d_GOST_CIPHER_PARAMS(gcp, &der);
        if (len > 0 && zv_eng_crypter_set_sequence(type, der, len))
            ret = 1;
    }
    OPENSSL_free(der);
    GOST_CIPHER_PARAMS_free(gcp);
    return ret;
}

static void gost89_fill(zv_eng_crypter_ops *t)
{
    zv_eng_crypter_fill(t);
    t->clone = gost89_clone;
    t->ctrl = gost89_ctrl;
    t->param_to_asn1 = gost89_param_to_asn1;
    t->asn1_to_param = gost89_asn1_to_param;
    t->alg = gost89_alg;
    t->fill_params = gost89_fill_params;
}

ZV_ENG_TABLE_GETTER(zv_eng_gost89_crypter_get_ops, zv_eng_crypter_ops, gost89_fill)

zv_eng_crypter zv_eng_gost89_crypter_new(EVP_CIPHER_CTX *ctx)
{
    int paramset;
    /* The default S-box set depends on the cipher: gost89-cnt takes the CryptoPro A set, the other
       four the tc26 Z set. gost89_asn1_to_param can replace it later, and any other NID is the
       wrong context. */
    switch (EVP_CIPHER_CTX_get_nid(ctx)) {
    case NID_id_Gost28147_89:
    case NID_gost89_cnt_12:
    case NID_gost89_cbc:
    case NID_gost89_ecb:
        paramset = NID_id_tc26_gost_28147_param_Z;
        break;
    case NID_gost89_cnt:
        paramset = NID_id_Gost28147_89_CryptoPro_A_ParamSet;
        break;
    default:
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return zv_eng_crypter_null();
    }
    const zv_eng_crypter_ops *ops = zv_eng_gost89_crypter_get_ops();
    if (ops == NULL)
        return zv_eng_crypter_null();
    zv_eng_crypter c = zv_eng_crypter_alloc(ops, sizeof(gost89_rec), ctx);
    if (c.rec != NULL) {
        /* Default meshing applies until EVP_CTRL_KEY_MESH stores another value. */
        rec_of(&c)->key_mesh = -1;
        rec_of(&c)->paramset = paramset;
    }
    return c;
}
