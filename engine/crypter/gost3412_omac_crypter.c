/* CTR-ACPKM-OMAC crypter (magma-ctr-acpkm-omac, kuznyechik-ctr-acpkm-omac):
 * cipher and MAC keys derived from the given key, encryption and
 * authentication in one pass, the tag kept for the AEAD and CMS controls. */
#include <limits.h>
#include <stdbool.h>
#include <string.h>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "engine/crypt_holder.h"
#include "engine/crypter/crypter.h"
#include "engine/engine_errors.h"
#include "engine/engine_objects.h"

/* Unprotected CMS attribute that carries the tag. */
#define OMAC_TAG_ATTR_OID "1.2.643.7.1.0.6.1.1"

/* Per-context record. The base record comes first, then the ACPKM section size, the MAC state and
   the tag. Only the first tag_len bytes of the tag are used: 8 for Magma, 16 for Kuznyechik. */
typedef struct omac_rec {
    zv_eng_crypter_rec base;
    uint64_t section;
    zv_crypt_cipher *mac; /* NULL until the first update */
    unsigned char tag[16];
} omac_rec;

/* The cast holds because omac_rec begins with the base record, and both the constructor and
   omac_clone allocate sizeof(omac_rec). */
static omac_rec *rec_of(const zv_eng_crypter *self)
{
    return (omac_rec *)self->rec;
}

static bool is_magma(const zv_eng_crypter *self)
{
    return EVP_CIPHER_CTX_get_nid(self->rec->ctx) == NID_magma_ctr_acpkm_omac;
}

/* The tag length is chosen from the context's cipher NID. The AEAD tag controls, the CMS attribute
   and the final check all require exactly this many bytes. */
static size_t tag_len(const zv_eng_crypter *self)
{
    return is_magma(self) ? 8 : 16;
}

/* The counter part of the IV; the rest is the key derivation seed. */
static size_t counter_len(const zv_eng_crypter *self)
{
    return is_magma(self) ? 4 : 8;
}

/* Finalizes and frees the MAC context, then clears the pointer, so a second call does nothing. */
static void drop_mac(omac_rec *rec)
{
    if (rec->mac == NULL)
        return;
    zv_crypt_cipher_encrypt_final(rec->mac);
    zv_crypt_cipher_free(rec->mac);
    rec->mac = NULL;
}

/* The tag is wiped before the record is freed. self->rec is cleared so a repeated release returns
   at once. */
static void omac_release(zv_eng_crypter *self)
{
    omac_rec *rec = rec_of(self);
    if (rec == NULL)
        return;
    drop_mac(rec);
    OPENSSL_cleanse(rec->tag, sizeof(rec->tag));
    zv_eng_crypter_release_members(&rec->base);
    OPENSSL_free(rec);
    self->rec = NULL;
}

/* Copies the section, the tag and, when one exists, the MAC's running state, so the clone carries
   on the same authentication. */
static zv_eng_crypter omac_clone(const zv_eng_crypter *self, EVP_CIPHER_CTX *new_ctx)
{
    zv_eng_crypter c = zv_eng_crypter_alloc(self->ops, sizeof(omac_rec), new_ctx);
    if (c.rec == NULL)
        return c;
    omac_rec *rec = rec_of(&c);
    const omac_rec *from = rec_of(self);
    rec->section = from->section;
    memcpy(rec->tag, from->tag, sizeof(rec->tag));
    if (from->mac != NULL) {
        const zv_crypt_status st = zv_crypt_cipher_copy(from->mac, &rec->mac);
        if (st != ZV_CRYPT_OK) {
            ZV_ENG_RAISE_CRYPT(st);
            /* Cleared so that omac_release does not finalize or free whatever the failed copy left
               in the pointer. */
            rec->mac = NULL;
            omac_release(&c);
            return zv_eng_crypter_null();
        }
    }
    return zv_eng_crypter_clone_finish(c, new_ctx, self);
}

static uint32_t omac_alg(const zv_eng_crypter *self)
{
    return is_magma(self) ? ZV_CRYPT_ALG_MAGMA : ZV_CRYPT_ALG_KUZNYECHIK;
}

/* The base fills the parameters from the context. ACPKM rekeying is then forced, using the
   record's section size: the default set at creation, or one set through EVP_CTRL_KEY_MESH. */
static void omac_fill_params(const zv_eng_crypter *self, zv_crypt_cipher_params *params)
{
    const omac_rec *rec = rec_of(self);
    zv_eng_crypter_fill_ctx_params(rec->base.ctx, false, params);
    params->rekey = ZV_CRYPT_REKEY_ACPKM;
    params->section = rec->section;
}

/* A new key makes the old MAC state useless, so it is dropped. An IV alone leaves the current MAC
   as it is. */
static int omac_init(zv_eng_crypter *self, const unsigned char *key, const unsigned char *iv,
                     int enc)
{
    if (key != NULL)
        drop_mac(rec_of(self));
    return zv_eng_crypter_init(self, key, iv, enc);
}

/* Derives cipher and MAC keys from the raw key and the IV's seed and keys
 * both library contexts. 1, or 0 with nothing kept. */
static int omac_prepare(zv_eng_crypter *self)
{
    omac_rec *rec = rec_of(self);
    zv_crypt_ctx *crypt = zv_eng_get0_crypt();
    const uint32_t alg = self->ops->alg(self);
    zv_crypt_cipher_params params;
    memset(&params, 0, sizeof(params));
    self->ops->fill_params(self, &params);
    /* The cipher gets only the counter part of the IV: 4 bytes for Magma, 8 for Kuznyechik. The 8
       seed bytes after it feed the key derivation instead. */
    params.iv_len = counter_len(self);
    const int enc = EVP_CIPHER_CTX_is_encrypting(rec->base.ctx);

    /* The label is the text and a zero byte in bytes 0-8, then the 8 seed bytes in bytes 9-16. For
       Kuznyechik's 16-byte IV the seed is IV bytes 8-15; for Magma's 12-byte IV it is bytes 4-11. */
    unsigned char label[17] = {'k', 'd', 'f', ' ', 't', 'r', 'e', 'e', 0};
    memcpy(label + 9, EVP_CIPHER_CTX_iv(rec->base.ctx) + counter_len(self), 8);
    unsigned char keys[64];
    zv_crypt_cipher *cipher = NULL;
    zv_crypt_cipher *mac = NULL;
    const zv_crypt_mac_params mac_params = {0, 0, 0, NULL, 0};
    int ok = 0;

    zv_crypt_status st = zv_crypt_cipher_new(crypt, alg, &cipher);
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_cipher_new(crypt, alg, &mac);
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_kdf_tree(crypt, rec->base.key.raw, 32, label, sizeof(label), 1, 64, 0, 64,
                               keys);
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_mac_init(mac, keys + 32, 32, &mac_params);
    if (st == ZV_CRYPT_OK)
        st = enc ? zv_crypt_cipher_encrypt_init(cipher, keys, 32, &params)
                 : zv_crypt_cipher_decrypt_init(cipher, keys, 32, &params);
    /* The previous MAC is dropped only here, so a failure in any step above leaves the record
       unchanged. The new cipher context passes to the base through set_prepared. */
    if (st == ZV_CRYPT_OK) {
        drop_mac(rec);
        rec->mac = mac;
        self->ops->set_prepared(self, cipher, enc);
        ok = 1;
    } else {
        ZV_ENG_RAISE_CRYPT(st);
        zv_crypt_cipher_encrypt_final(mac);
        zv_crypt_cipher_free(mac);
        zv_crypt_cipher_encrypt_final(cipher);
        zv_crypt_cipher_free(cipher);
    }
    /* The derived keys are overwritten with random bytes, or cleansed if that fails, so they do
       not stay on the stack. */
    if (RAND_bytes(keys, sizeof(keys)) != 1)
        OPENSSL_cleanse(keys, sizeof(keys));
    return ok;
}

/* Encryption MACs the plaintext before encrypting it, and decryption MACs only after decrypting,
   so the MAC covers plaintext in both directions. For in-place calls, where out equals in, this
   order is the only moment the plaintext is in the buffer. */
static zv_crypt_status omac_data(omac_rec *rec, unsigned char *out, const unsigned char *in,
                                 size_t len)
{
    zv_crypt_cipher *cipher = rec->base.key.cipher;
    zv_crypt_status st;
    if (rec->base.enc) {
        st = zv_crypt_mac_update(rec->mac, in, len);
        if (st == ZV_CRYPT_OK)
            st = out == in ? zv_crypt_cipher_encrypt_inplace(cipher, out, len)
                           : zv_crypt_cipher_encrypt(cipher, in, out, len);
    } else {
        st = out == in ? zv_crypt_cipher_decrypt_inplace(cipher, out, len)
                       : zv_crypt_cipher_decrypt(cipher, in, out, len);
        if (st == ZV_CRYPT_OK)
            st = zv_crypt_mac_update(rec->mac, out, len);
    }
    return st;
}

/* Produces the tag (encryption) or checks it (decryption): 0 or -1. */
static int omac_final(zv_eng_crypter *self)
{
    omac_rec *rec = rec_of(self);
    const size_t t = tag_len(self);
    zv_crypt_cipher *cipher = rec->base.key.cipher;
    unsigned char mac[16];
    size_t mac_len = t;
    zv_crypt_status st;
    int ret = -1;
    /* On encryption the finished MAC is encrypted in place, the cipher continuing its keystream
       after the data. That ciphertext is stored as the tag. */
    if (rec->base.enc) {
        st = zv_crypt_mac_final(rec->mac, mac, &mac_len);
        if (st == ZV_CRYPT_OK)
            st = zv_crypt_cipher_encrypt_inplace(cipher, mac, t);
        if (st == ZV_CRYPT_OK) {
            memcpy(rec->tag, mac, t);
            ret = 0;
        }
    } else {
        /* Decryption reverses this. The tag supplied earlier, by the AEAD control or the CMS
           attribute, is decrypted with the keystream. It is then compared in constant time with
           the computed MAC, whose length must also equal t. */
        st = zv_crypt_cipher_decrypt_inplace(cipher, rec->tag, t);
        if (st == ZV_CRYPT_OK)
            st = zv_crypt_mac_final(rec->mac, mac, &mac_len);
        if (st == ZV_CRYPT_OK && mac_len == t && CRYPTO_memcmp(mac, rec->tag, t) == 0)
            ret = 0;
    }
    if (st != ZV_CRYPT_OK)
        ZV_ENG_RAISE_CRYPT(st);
    /* The local MAC copy is wiped on every path. */
    OPENSSL_cleanse(mac, sizeof(mac));
    return ret;
}

/* Data calls return the byte count. A NULL in with len 0 finishes through omac_final, returning 0
   or -1. A non-NULL in with len 0 returns 0, and a NULL in with a length returns -1. */
static int omac_update(zv_eng_crypter *self, unsigned char *out, const unsigned char *in,
                       size_t len)
{
    omac_rec *rec = rec_of(self);
    /* The result is an int byte count, so a length above INT_MAX cannot be reported and is
       refused. */
    if (len > INT_MAX) {
        ZV_ENG_RAISE(ZV_ENG_R_CRYPT_INVALID_LENGTH);
        return -1;
    }
    /* Keys are derived lazily, on the first call after which prepared is still unset. */
    if (!rec->base.prepared && !omac_prepare(self))
        return -1;
    if (in != NULL && len != 0) {
        const zv_crypt_status st = omac_data(rec, out, in, len);
        if (st != ZV_CRYPT_OK) {
            ZV_ENG_RAISE_CRYPT(st);
            return -1;
        }
        return (int)len;
    }
    if (in == NULL && len == 0)
        return omac_final(self);
    return in == NULL ? -1 : 0;
}

/* arg 0 reads the tag from the unprotected attributes, accepting only an octet string of exactly
   the tag length. Any other arg adds the stored tag as a new attribute. Returns 1 on success, -1
   otherwise. */
static int process_unprotected(zv_eng_crypter *self, int arg, STACK_OF(X509_ATTRIBUTE) *attrs)
{
    omac_rec *rec = rec_of(self);
    const size_t t = tag_len(self);
    ASN1_OBJECT *oid = OBJ_txt2obj(OMAC_TAG_ATTR_OID, 1);
    int ret = -1;
    if (oid == NULL || attrs == NULL) {
        ASN1_OBJECT_free(oid);
        return -1;
    }
    if (arg == 0) {
        /* With -3 the lookup returns NULL unless the attribute occurs once with a single value. */
        ASN1_OCTET_STRING *tag = X509at_get0_data_by_OBJ(attrs, oid, -3, V_ASN1_OCTET_STRING);
        if (tag != NULL && (size_t)ASN1_STRING_length(tag) == t) {
            memcpy(rec->tag, ASN1_STRING_get0_data(tag), t);
            ret = 1;
        }
    } else if (X509at_add1_attr_by_OBJ(&attrs, oid, V_ASN1_OCTET_STRING, rec->tag, (int)t) != NULL) {
        ret = 1;
    }
    ASN1_OBJECT_free(oid);
    return ret;
}

static int omac_ctrl(zv_eng_crypter *self, int type, int arg, void *ptr)
{
    omac_rec *rec = rec_of(self);
    const int t = (int)tag_len(self);
    switch (type) {
    case EVP_CTRL_AEAD_GET_TAG:
        /* arg must equal the tag length exactly, e.g. 8 for Magma. A shorter length fails; the tag
           is never truncated. */
        if (arg != t || ptr == NULL)
            return 0;
        memcpy(ptr, rec->tag, (size_t)t);
        return 1;
    case EVP_CTRL_AEAD_SET_TAG:
        if (arg != t || ptr == NULL)
            return 0;
        memcpy(rec->tag, ptr, (size_t)t);
        return 1;
    case EVP_CTRL_AEAD_TLS1_AAD: /* 0x16: with arg 0, the tag length */
        if (arg != 0 || ptr == NULL)
            return 0;
        *(int *)ptr = t;
        return 1;
    /* Stores a new section size. It takes effect at the next omac_prepare, through
       omac_fill_params. */
    case EVP_CTRL_KEY_MESH:
        return zv_eng_crypter_section_ctrl(&rec->section, arg, ptr);
    case EVP_CTRL_PROCESS_UNPROTECTED:
        return process_unprotected(self, arg, (STACK_OF(X509_ATTRIBUTE) *)ptr);
    default:
        /* Unknown controls report 0. */
        return 0;
    }
}

static int omac_asn1_to_param(zv_eng_crypter *self, ASN1_TYPE *type)
{
    /* The whole UKM is the IV: counter part, then key derivation seed. */
    const int iv_len = is_magma(self) ? 12 : 16;
    return zv_eng_crypter_read_ukm(self, type, EVP_CIPHER_CTX_iv_noconst(rec_of(self)->base.ctx),
                                   iv_len);
}

/* Writes the full IV, counter and seed, as the UKM, the same bytes omac_asn1_to_param reads back
   into the IV. */
static int omac_param_to_asn1(zv_eng_crypter *self, ASN1_TYPE *type)
{
    EVP_CIPHER_CTX *ctx = rec_of(self)->base.ctx;
    return zv_eng_crypter_write_ukm(type, EVP_CIPHER_CTX_iv(ctx), EVP_CIPHER_CTX_get_iv_length(ctx));
}

/* Starts from the base table and replaces only the slots this crypter handles itself. */
static void omac_fill(zv_eng_crypter_ops *t)
{
    zv_eng_crypter_fill(t);
    t->release = omac_release;
    t->clone = omac_clone;
    t->init = omac_init;
    t->update = omac_update;
    t->ctrl = omac_ctrl;
    t->param_to_asn1 = omac_param_to_asn1;
    t->asn1_to_param = omac_asn1_to_param;
    t->alg = omac_alg;
    t->fill_params = omac_fill_params;
}

ZV_ENG_TABLE_GETTER(zv_eng_gost3412_omac_crypter_get_ops, zv_eng_crypter_ops, omac_fill)

zv_eng_crypter zv_eng_gost3412_omac_crypter_new(EVP_CIPHER_CTX *ctx)
{
    /* A NULL table gives the empty crypter. */
    const zv_eng_crypter_ops *ops = zv_eng_gost3412_omac_crypter_get_ops();
    if (ops == NULL)
        return zv_eng_crypter_null();
    zv_eng_crypter c = zv_eng_crypter_alloc(ops, sizeof(omac_rec), ctx);
    if (c.rec != NULL)
        rec_of(&c)->section = EVP_CIPHER_CTX_get_nid(ctx) == NID_magma_ctr_acpkm_omac ? 8192 : 262144;
    return c;
}
