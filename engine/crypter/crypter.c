/* Crypter base class: raw key until the first update, then a library cipher
 * context prepared for the direction and IV known at that moment. */
#include "engine/crypter/crypter.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/crypt_holder.h"
#include "engine/engine_errors.h"
#include "engine/engine_objects.h"
#include "engine/orig/gost_asn1.h"
#include "engine/util/lookups.h"

/* The empty crypter carries the base table but a NULL record; callers detect failure by testing
   rec for NULL. */
zv_eng_crypter zv_eng_crypter_null(void)
{
    zv_eng_crypter c = {zv_eng_crypter_get_ops(), NULL};
    return c;
}

/* ASN1_STRING_set copies der, so the caller still frees it; ASN1_TYPE_set then hands seq over to
   type. */
int zv_eng_crypter_set_sequence(ASN1_TYPE *type, const unsigned char *der, int der_len)
{
    ASN1_STRING *seq = ASN1_STRING_new();
    if (seq == NULL || !ASN1_STRING_set(seq, der, der_len)) {
        ASN1_STRING_free(seq);
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    ASN1_TYPE_set(type, V_ASN1_SEQUENCE, seq);
    return 1;
}

int zv_eng_crypter_may_read_params(const zv_eng_crypter *self, const ASN1_TYPE *type)
{
    if (ASN1_TYPE_get(type) != V_ASN1_SEQUENCE) {
        ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
        return 0;
    }
    /* Once prepared, the library context was initialised with the IV of that moment, so parameters
       read now could no longer reach it. */
    if (self->rec->prepared) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return 0;
    }
    return 1;
}

int zv_eng_crypter_read_ukm(const zv_eng_crypter *self, ASN1_TYPE *type, unsigned char *ukm,
                            int ukm_len)
{
    /* Yields -1 for a wrong type or an already prepared context, 0 for undecodable DER or a wrong
       UKM length, and 1 on success. */
    if (!zv_eng_crypter_may_read_params(self, type))
        return -1;
    /* d2i advances its pointer argument, so a local copy keeps the sequence's own data pointer in
       place. */
    const unsigned char *p = type->value.sequence->data;
    GOST2015_CIPHER_PARAMS *gcp =
        d2i_GOST2015_CIPHER_PARAMS(NULL, &p, type->value.sequence->length);
    if (gcp == NULL) {
        ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
        return 0;
    }
    int ret = 0;
    /* The length must match exactly: with ukm_len 16, a 12-byte UKM is rejected as an invalid IV
       length. */
    if (gcp->ukm == NULL || ASN1_STRING_length(gcp->ukm) != ukm_len) {
        ZV_ENG_RAISE(ZV_ENG_R_INVALID_IV_LENGTH);
    } else {
        memcpy(ukm, ASN1_STRING_get0_data(gcp->ukm), (size_t)ukm_len);
        ret = 1;
    }
    GOST2015_CIPHER_PARAMS_free(gcp);
    return ret;
}

int zv_eng_crypter_write_ukm(ASN1_TYPE *type, const unsigned char *ukm, int ukm_len)
{
    GOST2015_CIPHER_PARAMS *gcp = GOST2015_CIPHER_PARAMS_new();
    if (gcp == NULL || !ASN1_OCTET_STRING_set(gcp->ukm, ukm, ukm_len)) {
        GOST2015_CIPHER_PARAMS_free(gcp);
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return -1;
    }
    unsigned char *der = NULL;
    /* With der NULL, i2d allocates the buffer; it is freed below after set_sequence has copied it. */
    const int len = i2d_GOST2015_CIPHER_PARAMS(gcp, &der);
    const int ret = len > 0 && zv_eng_crypter_set_sequence(type, der, len) ? 1 : -1;
    OPENSSL_free(der);
    GOST2015_CIPHER_PARAMS_free(gcp);
    return ret;
}

void zv_eng_crypter_fill_ctx_params(EVP_CIPHER_CTX *ctx, bool counter,
                                    zv_crypt_cipher_params *params)
{
    const EVP_CIPHER *cipher = EVP_CIPHER_CTX_get0_cipher(ctx);
    params->mode = (uint32_t)zv_eng_cipher_mode((unsigned long)EVP_CIPHER_get_flags(cipher), counter);
    params->segment = 0;
    /* iv points at the context's current IV itself, so the library sees whatever init or a TLSTREE
       rekey last wrote there. */
    params->iv = EVP_CIPHER_CTX_iv(ctx);
    params->iv_len = (uint64_t)EVP_CIPHER_CTX_get_iv_length(ctx);
    params->aad = NULL;
    params->aad_len = 0;
}

int zv_eng_crypter_section_ctrl(uint64_t *section, int arg, void *ptr)
{
    /* For example arg 4096 with ptr NULL sets the section to 4096; arg 0 with ptr NULL, or
       non-zero arg with a ptr, returns 0. */
    if (arg != 0 && ptr == NULL) {
        *section = (uint64_t)arg;
        return 1;
    }
    if (arg == 0 && ptr != NULL) {
        *(size_t *)ptr = (size_t)*section;
        return 1;
    }
    return 0;
}

static int key_length(const zv_eng_crypter_rec *rec)
{
    return EVP_CIPHER_CTX_get_key_length(rec->ctx);
}

/* Finishes and frees a prepared library context. */
static void drop_cipher(zv_eng_crypter_rec *rec)
{
    /* Before preparing, the union holds the raw key, so this check keeps it from being finished as
       a library context. */
    if (!rec->prepared)
        return;
    /* The final call matches the direction the context was prepared for; its status is not checked
       before freeing. */
    if (rec->enc)
        zv_crypt_cipher_encrypt_final(rec->key.cipher);
    else
        zv_crypt_cipher_decrypt_final(rec->key.cipher);
    zv_crypt_cipher_free(rec->key.cipher);
    rec->key.cipher = NULL;
    rec->prepared = 0;
}

static void drop_raw_key(zv_eng_crypter_rec *rec)
{
    /* After preparing, the union holds the library context, which must not be cleansed as a key;
       the buffer is wiped to the context's key length before it is freed. */
    if (rec->prepared || rec->key.raw == NULL)
        return;
    OPENSSL_cleanse(rec->key.raw, (size_t)key_length(rec));
    CRYPTO_secure_free(rec->key.raw, OPENSSL_FILE, OPENSSL_LINE);
    rec->key.raw = NULL;
}

/* Order matters: for a prepared record drop_cipher clears the pointer and the flag, so
   drop_raw_key then finds NULL and stops; for an unprepared one drop_cipher returns at once and
   drop_raw_key wipes the key. */
void zv_eng_crypter_release_members(zv_eng_crypter_rec *rec)
{
    drop_cipher(rec);
    drop_raw_key(rec);
}

static void base_release(zv_eng_crypter *self)
{
    /* Tolerates the empty crypter, whose record is NULL. */
    if (self->rec == NULL)
        return;
    zv_eng_crypter_release_members(self->rec);
    OPENSSL_free(self->rec);
    self->rec = NULL;
}

void zv_eng_crypter_base_init(zv_eng_crypter_rec *rec, EVP_CIPHER_CTX *ctx)
{
    rec->ctx = ctx;
    rec->key.raw = NULL;
    rec->enc = 0;
    rec->prepared = 0;
}

/* After preparing, drop_cipher leaves key.raw NULL, so a new secure buffer is allocated; a second
   call before any update reuses the buffer, which already has the context's key length, and key
   must supply that many bytes. */
int zv_eng_crypter_set1_key(zv_eng_crypter *self, const unsigned char *key)
{
    zv_eng_crypter_rec *rec = self->rec;
    drop_cipher(rec);
    const size_t len = (size_t)key_length(rec);
    if (rec->key.raw == NULL) {
        rec->key.raw = CRYPTO_secure_malloc(len, OPENSSL_FILE, OPENSSL_LINE);
        if (rec->key.raw == NULL) {
            ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
            return 0;
        }
    }
    memcpy(rec->key.raw, key, len);
    return 1;
}

/* drop_raw_key must run while prepared is still 0, so the raw buffer is wiped and freed before the
   union is overwritten by the cipher pointer. */
void zv_eng_crypter_set_prepared(zv_eng_crypter *self, zv_crypt_cipher *cipher, int enc)
{
    zv_eng_crypter_rec *rec = self->rec;
    drop_raw_key(rec);
    rec->key.cipher = cipher;
    rec->enc = enc ? 1 : 0;
    rec->prepared = 1;
}

int zv_eng_crypter_init(zv_eng_crypter *self, const unsigned char *key, const unsigned char *iv,
                        int enc)
{
    (void)enc; /* the direction is read from the context at the first update */
    /* The key goes through the class's setter, so a class with extra key state updates it as well. */
    if (key != NULL && !self->ops->set_key(self, key))
        return 0;
    if (iv != NULL) {
        /* Only the context's current IV changes here; the library context reads it at the first
           update. */
        const int iv_len = EVP_CIPHER_CTX_get_iv_length(self->rec->ctx);
        if (iv_len > 0)
            memcpy(EVP_CIPHER_CTX_iv_noconst(self->rec->ctx), iv, (size_t)iv_len);
    }
    return 1;
}

int zv_eng_crypter_prepare_cipher(zv_eng_crypter *self)
{
    zv_eng_crypter_rec *rec = self->rec;
    const uint32_t alg = self->ops->alg(self);
    zv_crypt_cipher_params params;
    memset(&params, 0, sizeof(params));
    self->ops->fill_params(self, &params);
    /* The direction comes from the context at this point, not from the enc passed to init. */
    const int enc = EVP_CIPHER_CTX_is_encrypting(rec->ctx);

    zv_crypt_cipher *cipher = NULL;
    zv_crypt_status st = zv_crypt_cipher_new(zv_eng_get0_crypt(), alg, &cipher);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        return 0;
    }
    const size_t len = (size_t)key_length(rec);
    /* The raw key is still in the union here; set_prepared wipes it only after init succeeded, so
       after a failure the crypter keeps its key and the next update tries again. */
    st = enc ? zv_crypt_cipher_encrypt_init(cipher, rec->key.raw, len, &params)
             : zv_crypt_cipher_decrypt_init(cipher, rec->key.raw, len, &params);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        zv_crypt_cipher_free(cipher);
        return 0;
    }
    self->ops->set_prepared(self, cipher, enc);
    return 1;
}

int zv_eng_crypter_cipher_update(zv_eng_crypter *self, unsigned char *out,
                                 const unsigned char *in, size_t len)
{
    zv_eng_crypter_rec *rec = self->rec;
    /* The library context is made at the first update; later updates continue its running state. */
    if (!rec->prepared && !zv_eng_crypter_prepare_cipher(self))
        return 0;
    zv_crypt_status st;
    /* Only identical pointers take the in-place calls; any other pair of buffers goes to the
       two-buffer calls. */
    if (out == in)
        st = rec->enc ? zv_crypt_cipher_encrypt_inplace(rec->key.cipher, out, len)
                      : zv_crypt_cipher_decrypt_inplace(rec->key.cipher, out, len);
    else
        st = rec->enc ? zv_crypt_cipher_encrypt(rec->key.cipher, in, out, len)
                      : zv_crypt_cipher_decrypt(rec->key.cipher, in, out, len);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        return 0;
    }
    return 1;
}

int zv_eng_crypter_clone(zv_eng_crypter *dst, EVP_CIPHER_CTX *new_ctx, const zv_eng_crypter *src)
{
    /* Resets only dst's base fields; derived fields already copied by the class's clone stay. */
    zv_eng_crypter_base_init(dst->rec, new_ctx);
    const zv_eng_crypter_rec *from = src->rec;
    /* A prepared source is copied with its running state, so the clone continues mid-stream; an
       unprepared one gets its raw key and prepares on its own first update. */
    if (from->prepared) {
        zv_crypt_cipher *copy = NULL;
        const zv_crypt_status st = zv_crypt_cipher_copy(from->key.cipher, &copy);
        if (st != ZV_CRYPT_OK) {
            ZV_ENG_RAISE_CRYPT(st);
            return 0;
        }
        dst->ops->set_prepared(dst, copy, from->enc);
    } else if (from->key.raw != NULL) {
        /* The base setter: a class that keeps more key state (TLSTREE) has
         * copied it already, and the raw key may be a derived record key. */
        return zv_eng_crypter_set1_key(dst, from->key.raw);
    }
    return 1;
}

zv_eng_crypter zv_eng_crypter_alloc(const zv_eng_crypter_ops *ops, size_t rec_size,
                                    EVP_CIPHER_CTX *ctx)
{
    /* Zeroed so that derived fields beyond the base start out as 0 or NULL, such as the section
       and tree of the Kuznyechik/Magma record. */
    zv_eng_crypter_rec *rec = OPENSSL_zalloc(rec_size);
    if (rec == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return zv_eng_crypter_null();
    }
    zv_eng_crypter_base_init(rec, ctx);
    zv_eng_crypter c = {ops, rec};
    return c;
}

zv_eng_crypter zv_eng_crypter_clone_finish(zv_eng_crypter dst, EVP_CIPHER_CTX *new_ctx,
                                           const zv_eng_crypter *src)
{
    /* Releasing through dst's own table also frees the members its class added. */
    if (!zv_eng_crypter_clone(&dst, new_ctx, src)) {
        dst.ops->release(&dst);
        return zv_eng_crypter_null();
    }
    return dst;
}

static zv_eng_crypter base_clone(const zv_eng_crypter *self, EVP_CIPHER_CTX *new_ctx)
{
    /* Allocates only a base record; classes with larger records install their own clone. */
    zv_eng_crypter c = zv_eng_crypter_alloc(self->ops, sizeof(zv_eng_crypter_rec), new_ctx);
    if (c.rec == NULL)
        return c;
    return zv_eng_crypter_clone_finish(c, new_ctx, self);
}

static int base_update(zv_eng_crypter *self, unsigned char *out, const unsigned char *in,
                       size_t len)
{
    return zv_eng_crypter_cipher_update(self, out, in, len);
}

static int base_ctrl(zv_eng_crypter *self, int type, int arg, void *ptr)
{
    (void)self, (void)type, (void)arg, (void)ptr;
    /* -1 is what the classes here return for a control they do not handle, as against 0 for a
       failed one. */
    return -1;
}

static int base_no_asn1(zv_eng_crypter *self, ASN1_TYPE *type)
{
    (void)self, (void)type;
    return -1;
}

static uint32_t base_alg(const zv_eng_crypter *self)
{
    (void)self;
    /* The base class falls back to Kuznyechik. */
    return ZV_CRYPT_ALG_KUZNYECHIK;
}

static void base_fill_params(const zv_eng_crypter *self, zv_crypt_cipher_params *params)
{
    (void)self, (void)params;
}

/* Derived fillers call this first and then override slots, so set_prepared and update are shared
   by every class unless replaced. */
void zv_eng_crypter_fill(zv_eng_crypter_ops *t)
{
    t->release = base_release;
    t->clone = base_clone;
    t->init = zv_eng_crypter_init;
    t->update = base_update;
    t->ctrl = base_ctrl;
    t->param_to_asn1 = base_no_asn1;
    t->asn1_to_param = base_no_asn1;
    t->alg = base_alg;
    t->fill_params = base_fill_params;
    t->set_prepared = zv_eng_crypter_set_prepared;
    t->set_key = zv_eng_crypter_set1_key;
}

ZV_ENG_TABLE_GETTER(zv_eng_crypter_get_ops, zv_eng_crypter_ops, zv_eng_crypter_fill)

zv_eng_crypter zv_eng_crypter_new(EVP_CIPHER_CTX *ctx)
{
    /* Any NID outside the two lists, known or not, gets the Kuznyechik/Magma class. */
    switch (EVP_CIPHER_CTX_get_nid(ctx)) {
    case NID_id_Gost28147_89:
    case NID_gost89_cnt:
    case NID_gost89_cnt_12:
    case NID_gost89_cbc:
    case NID_gost89_ecb:
        return zv_eng_gost89_crypter_new(ctx);
    case NID_magma_ctr_acpkm_omac:
    case NID_kuznyechik_ctr_acpkm_omac:
        return zv_eng_gost3412_omac_crypter_new(ctx);
    default:
        return zv_eng_gost3412_crypter_new(ctx);
    }
}
