/* Kuznyechik and Magma crypter for ECB, CBC, OFB, CFB, CTR and CTR-ACPKM,
 * with TLSTREE re-keying for TLS records. */
#include <limits.h>
#include <stdbool.h>
#include <string.h>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/rand.h>

#include "engine/crypt_holder.h"
#include "engine/crypter/crypter.h"
#include "engine/engine_errors.h"
#include "engine/engine_objects.h"
#include "engine/util/lookups.h"

/* The base record comes first, so base functions can use this record through its base pointer. */
typedef struct gost3412_rec {
    zv_eng_crypter_rec base;
    /* Set at construction to 1024 for Magma CTR-ACPKM, 4096 for Kuznyechik CTR-ACPKM and 0
       otherwise; EVP_CTRL_KEY_MESH may change it. */
    uint64_t section; /* ACPKM section size; 0 = none */
    /* Made at construction and used by every key set, so set_key relies on it being non-NULL. */
    zv_crypt_tlstree *tlstree;
} gost3412_rec;

static gost3412_rec *rec_of(const zv_eng_crypter *self)
{
    return (gost3412_rec *)self->rec;
}

static int nid_of(const zv_eng_crypter *self)
{
    return EVP_CIPHER_CTX_get_nid(self->rec->ctx);
}

/* Only the two plain CTR-ACPKM NIDs; the OMAC variants are built by a different class. */
static bool is_acpkm(int nid)
{
    return nid == NID_magma_ctr_acpkm || nid == NID_kuznyechik_ctr_acpkm;
}

static void gost3412_release(zv_eng_crypter *self)
{
    gost3412_rec *rec = rec_of(self);
    if (rec == NULL)
        return;
    /* Cleared before freeing so the tree's key material is wiped first. */
    if (rec->tlstree != NULL) {
        zv_crypt_tlstree_clear(rec->tlstree);
        zv_crypt_tlstree_free(rec->tlstree);
    }
    zv_eng_crypter_release_members(&rec->base);
    OPENSSL_free(rec);
    self->rec = NULL;
}

static zv_eng_crypter gost3412_clone(const zv_eng_crypter *self, EVP_CIPHER_CTX *new_ctx)
{
    zv_eng_crypter c = zv_eng_crypter_alloc(self->ops, sizeof(gost3412_rec), new_ctx);
    if (c.rec == NULL)
        return c;
    gost3412_rec *rec = rec_of(&c);
    rec->section = rec_of(self)->section;
    /* On failure the pointer is reset to NULL, so the release below does not free a partially made
       tree. */
    const zv_crypt_status st = zv_crypt_tlstree_copy(rec_of(self)->tlstree, &rec->tlstree);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        rec->tlstree = NULL;
        gost3412_release(&c);
        return zv_eng_crypter_null();
    }
    return zv_eng_crypter_clone_finish(c, new_ctx, self);
}

static uint32_t gost3412_alg(const zv_eng_crypter *self)
{
    switch (nid_of(self)) {
    case NID_magma_ctr_acpkm:
    case NID_magma_ecb:
    case NID_magma_ctr:
    case NID_magma_ofb:
    case NID_magma_cbc:
    case NID_magma_cfb:
        return ZV_CRYPT_ALG_MAGMA;
    default:
        return ZV_CRYPT_ALG_KUZNYECHIK;
    }
}

static void gost3412_fill_params(const zv_eng_crypter *self, zv_crypt_cipher_params *params)
{
    const gost3412_rec *rec = rec_of(self);
    zv_eng_crypter_fill_ctx_params(rec->base.ctx, false, params);
    /* The ACPKM NIDs re-key every section bytes; every other mode uses the library's default
       re-keying. */
    params->rekey = is_acpkm(nid_of(self)) ? ZV_CRYPT_REKEY_ACPKM : ZV_CRYPT_REKEY_DEFAULT;
    params->section = rec->section;
}

static int gost3412_init(zv_eng_crypter *self, const unsigned char *key, const unsigned char *iv,
                         int enc)
{
    if (iv != NULL) {
        /* The original IV is the base of the TLSTREE record IVs. */
        const int iv_len = EVP_CIPHER_CTX_get_iv_length(self->rec->ctx);
        if (iv_len > 0)
            memcpy((unsigned char *)EVP_CIPHER_CTX_original_iv(self->rec->ctx), iv,
                   (size_t)iv_len);
    }
    /* The base init then runs this class's set_key and stores the current IV. */
    return zv_eng_crypter_init(self, key, iv, enc);
}

static int gost3412_set1_key(zv_eng_crypter *self, const unsigned char *key)
{
    gost3412_rec *rec = rec_of(self);
    /* The tree takes the master key with the masks for this algorithm; the base setter then stores
       the same key as the raw key, and a later TLSTREE rekey replaces only that raw key. */
    zv_crypt_tlstree_clear(rec->tlstree);
    const zv_crypt_status st =
        zv_crypt_tlstree_set_key(rec->tlstree, key, (size_t)EVP_CIPHER_CTX_get_key_length(rec->base.ctx),
                                 zv_eng_tlstree_masks((int)self->ops->alg(self)));
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        return 0;
    }
    return zv_eng_crypter_set1_key(self, key);
}

/* Installs the key of record seq and moves the current IV to the record's. */
static int tlstree_rekey(zv_eng_crypter *self, int arg, const unsigned char *seq_be)
{
    gost3412_rec *rec = rec_of(self);
    uint64_t seq = 0;
    /* Reads eight big-endian bytes; with arg 1 the result steps back one, e.g. bytes ending 00 05
       give seq 4. */
    for (int i = 0; i < 8; ++i)
        seq = (seq << 8) | seq_be[i];
    seq -= (uint64_t)arg;

    unsigned char key[32];
    /* 32 bytes, the key size of both Kuznyechik and Magma. */
    const zv_crypt_status st = zv_crypt_tlstree_derive(rec->tlstree, seq, key, sizeof(key));
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        return 0;
    }
    /* The base setter is used so the tree keeps its master key; it also finishes any prepared
       context, so the next update prepares again with the new key and IV. */
    const int ret = zv_eng_crypter_set1_key(self, key);
    /* The derived key on the stack is overwritten with random bytes, or zeroed when that fails. */
    if (RAND_bytes(key, sizeof(key)) != 1)
        OPENSSL_cleanse(key, sizeof(key));

    EVP_CIPHER_CTX *ctx = rec->base.ctx;
    const int iv_len = EVP_CIPHER_CTX_get_iv_length(ctx);
    const unsigned char *oiv = EVP_CIPHER_CTX_original_iv(ctx);
    unsigned char *iv = EVP_CIPHER_CTX_iv_noconst(ctx);
    uint64_t v = 0;
    /* For example a 4-byte original IV 00 00 00 10 with seq 5 gives a current IV of 00 00 00 15. */
    for (int i = 0; i < iv_len; ++i)
        v = (v << 8) | oiv[i];
    v += seq;
    for (int i = iv_len - 1; i >= 0; --i) {
        iv[i] = (unsigned char)(v & 0xff);
        v >>= 8; /* bytes above the low eight end up 0 */
    }
    return ret;
}

static int gost3412_ctrl(zv_eng_crypter *self, int type, int arg, void *ptr)
{
    gost3412_rec *rec = rec_of(self);
    switch (type) {
    case EVP_CTRL_KEY_MESH:
        if (!is_acpkm(nid_of(self))) {
            ZV_ENG_RAISE(ZV_ENG_R_FUNCTION_NOT_PERMITTED);
            return 0;
        }
        /* A failure here means an arg and ptr pair other than set or read. */
        if (zv_eng_crypter_section_ctrl(&rec->section, arg, ptr))
            return 1;
        ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
        return 0;
    case EVP_CTRL_TLSTREE:
        /* ptr must point at an eight-byte sequence number; arg may only be 0 or 1. */
        if (ptr == NULL || (arg != 0 && arg != 1)) {
            ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
            return 0;
        }
        return tlstree_rekey(self, arg, (const unsigned char *)ptr);
    default:
        ZV_ENG_RAISE(ZV_ENG_R_UNSUPPORTED_CTRL_CMD);
        return -1;
    }
}

static int gost3412_asn1_to_param(zv_eng_crypter *self, ASN1_TYPE *type)
{
    EVP_CIPHER_CTX *ctx = rec_of(self)->base.ctx;
    const int iv_len = EVP_CIPHER_CTX_get_iv_length(ctx);
    /* The UKM is the IV followed by 8 more bytes; e.g. iv_len 8 gives a 16-byte UKM, of which only
       the first 8 bytes are used. */
    unsigned char ukm[EVP_MAX_IV_LENGTH + 8];
    /* This bound keeps iv_len + 8 within the buffer. */
    if (iv_len < 0 || iv_len > EVP_MAX_IV_LENGTH)
        return -1;
    const int ret = zv_eng_crypter_read_ukm(self, type, ukm, iv_len + 8);
    if (ret == 1) {
        memcpy(EVP_CIPHER_CTX_iv_noconst(ctx), ukm, (size_t)iv_len);
        /* The original IV is set too, so TLSTREE record IVs start from the decoded value. */
        memcpy((unsigned char *)EVP_CIPHER_CTX_original_iv(ctx), ukm, (size_t)iv_len);
    }
    return ret;
}

static int gost3412_param_to_asn1(zv_eng_crypter *self, ASN1_TYPE *type)
{
    EVP_CIPHER_CTX *ctx = rec_of(self)->base.ctx;
    const int iv_len = EVP_CIPHER_CTX_get_iv_length(ctx);
    /* Zero-filled, so the 8 bytes after the IV are written as zeros. */
    unsigned char ukm[EVP_MAX_IV_LENGTH + 8] = {0};
    if (iv_len < 0 || iv_len > EVP_MAX_IV_LENGTH)
        return -1;
    /* The original IV is written, so the parameters stay the same however much data has been
       processed. */
    memcpy(ukm, EVP_CIPHER_CTX_original_iv(ctx), (size_t)iv_len);
    return zv_eng_crypter_write_ukm(type, ukm, iv_len + 8);
}

static void gost3412_fill(zv_eng_crypter_ops *t)
{
    /* The base filler runs first; update and set_prepared are kept from the base class. */
    zv_eng_crypter_fill(t);
    t->release = gost3412_release;
    t->clone = gost3412_clone;
    t->init = gost3412_init;
    t->ctrl = gost3412_ctrl;
    t->param_to_asn1 = gost3412_param_to_asn1;
    t->asn1_to_param = gost3412_asn1_to_param;
    t->alg = gost3412_alg;
    t->fill_params = gost3412_fill_params;
    t->set_key = gost3412_set1_key;
}

ZV_ENG_TABLE_GETTER(zv_eng_gost3412_crypter_get_ops, zv_eng_crypter_ops, gost3412_fill)

zv_eng_crypter zv_eng_gost3412_crypter_new(EVP_CIPHER_CTX *ctx)
{
    const zv_eng_crypter_ops *ops = zv_eng_gost3412_crypter_get_ops();
    if (ops == NULL)
        return zv_eng_crypter_null();
    zv_eng_crypter c = zv_eng_crypter_alloc(ops, sizeof(gost3412_rec), ctx);
    if (c.rec == NULL)
        return c;
    gost3412_rec *rec = rec_of(&c);
    const int nid = EVP_CIPHER_CTX_get_nid(ctx);
    rec->section = nid == NID_magma_ctr_acpkm ? 1024 : nid == NID_kuznyechik_ctr_acpkm ? 4096 : 0;
    /* The tree is made here because this class's set_key uses it unconditionally. */
    const zv_crypt_status st = zv_crypt_tlstree_new(zv_eng_get0_crypt(), &rec->tlstree);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        OPENSSL_free(rec);
        return zv_eng_crypter_null();
    }
    return c;
}
