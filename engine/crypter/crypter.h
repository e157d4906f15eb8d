/* Crypters: the engine cipher objects behind every EVP_CIPHER_CTX of the
 * engine's ciphers. A crypter keeps the raw key (in OpenSSL's secure heap)
 * until the first update, when the direction and IV are known, and then
 * drives a cipher context of the software GOST library.
 *
 * Objects follow engine/engine_objects.h. The derived classes (GOST 28147-89,
 * Kuznyechik/Magma, their OMAC variant) append no slots: they fill the same
 * table type and extend the record, base record first. */
#ifndef ZV_ENGINE_CRYPTER_CRYPTER_H
#define ZV_ENGINE_CRYPTER_CRYPTER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <openssl/evp.h>

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zv_eng_crypter zv_eng_crypter;

typedef struct zv_eng_crypter_ops {
    /* 0 */ void (*release)(zv_eng_crypter *self);
    /* 1 */ zv_eng_crypter (*clone)(const zv_eng_crypter *self, EVP_CIPHER_CTX *new_ctx);
    /* 2 */ int (*init)(zv_eng_crypter *self, const unsigned char *key, const unsigned char *iv,
                        int enc);
    /* 3 */ int (*update)(zv_eng_crypter *self, unsigned char *out, const unsigned char *in,
                          size_t len);
    /* 4 */ int (*ctrl)(zv_eng_crypter *self, int type, int arg, void *ptr);
    /* 5 */ int (*param_to_asn1)(zv_eng_crypter *self, ASN1_TYPE *type);
    /* 6 */ int (*asn1_to_param)(zv_eng_crypter *self, ASN1_TYPE *type);
    /* 7 */ uint32_t (*alg)(const zv_eng_crypter *self);
    /* 8 */ void (*fill_params)(const zv_eng_crypter *self, zv_crypt_cipher_params *params);
    /* 9 */ void (*set_prepared)(zv_eng_crypter *self, zv_crypt_cipher *cipher, int enc);
    /* 10 */ int (*set_key)(zv_eng_crypter *self, const unsigned char *key);
} zv_eng_crypter_ops;

/* Base record. */
typedef struct zv_eng_crypter_rec {
    EVP_CIPHER_CTX *ctx; /* owning context, not owned */
    union {
        unsigned char *raw;      /* before the first update: the key, secure heap */
        zv_crypt_cipher *cipher; /* after: the library context */
    } key;
    uint8_t enc;      /* direction the library context was prepared for */
    uint8_t prepared; /* 1 once the library context exists */
} zv_eng_crypter_rec;

struct zv_eng_crypter {
    const zv_eng_crypter_ops *ops;
    zv_eng_crypter_rec *rec;
};

/* The empty crypter. */
zv_eng_crypter zv_eng_crypter_null(void);

/* A crypter for the context's cipher NID: GOST 28147-89 (813, 814, 975, 1009,
 * 1010), OMAC (1175, 1178), Kuznyechik/Magma otherwise. */
zv_eng_crypter zv_eng_crypter_new(EVP_CIPHER_CTX *ctx);

/* The base class's table (NULL when it cannot be filled), its filler, which
 * derived fillers run first, and the members derived classes reuse. */
const zv_eng_crypter_ops *zv_eng_crypter_get_ops(void);
void zv_eng_crypter_fill(zv_eng_crypter_ops *t);
void zv_eng_crypter_base_init(zv_eng_crypter_rec *rec, EVP_CIPHER_CTX *ctx);
void zv_eng_crypter_release_members(zv_eng_crypter_rec *rec);
int zv_eng_crypter_init(zv_eng_crypter *self, const unsigned char *key,
                        const unsigned char *iv, int enc);
int zv_eng_crypter_set1_key(zv_eng_crypter *self, const unsigned char *key);
void zv_eng_crypter_set_prepared(zv_eng_crypter *self, zv_crypt_cipher *cipher, int enc);
int zv_eng_crypter_prepare_cipher(zv_eng_crypter *self);
int zv_eng_crypter_cipher_update(zv_eng_crypter *self, unsigned char *out,
                                 const unsigned char *in, size_t len);
/* Copy set-up shared by every class: dst is a fresh record of the same class
 * whose own fields are already copied; installs dst's key state from src. */
int zv_eng_crypter_clone(zv_eng_crypter *dst, EVP_CIPHER_CTX *new_ctx,
                         const zv_eng_crypter *src);

/* A fresh zeroed record of rec_size bytes (a derived record, base first)
 * with its base set up for ctx; the empty crypter when memory runs out. */
zv_eng_crypter zv_eng_crypter_alloc(const zv_eng_crypter_ops *ops, size_t rec_size,
                                    EVP_CIPHER_CTX *ctx);
/* Ends a class's clone: runs zv_eng_crypter_clone on dst and, when that
 * fails, releases dst and returns the empty crypter. */
zv_eng_crypter zv_eng_crypter_clone_finish(zv_eng_crypter dst, EVP_CIPHER_CTX *new_ctx,
                                           const zv_eng_crypter *src);
/* Fills the parameters every class takes from the context (mode, IV, no
 * AAD, no segment); the class sets rekey and section. counter as in
 * zv_eng_cipher_mode. */
void zv_eng_crypter_fill_ctx_params(EVP_CIPHER_CTX *ctx, bool counter,
                                    zv_crypt_cipher_params *params);
/* EVP_CTRL_KEY_MESH of the ACPKM classes: a non-zero arg with no ptr sets
 * the section size, arg 0 reads it into *(size_t *)ptr. 1, or 0 for any
 * other pair. */
int zv_eng_crypter_section_ctrl(uint64_t *section, int arg, void *ptr);

/* Wraps DER bytes as a SEQUENCE value of type (takes nothing over). 1 or 0. */
int zv_eng_crypter_set_sequence(ASN1_TYPE *type, const unsigned char *der, int der_len);
/* Whether cipher parameters may be read into self now: type holds a
 * SEQUENCE and the library context is not prepared yet. 1, or 0 with the
 * reason raised. */
int zv_eng_crypter_may_read_params(const zv_eng_crypter *self, const ASN1_TYPE *type);
/* Reads the UKM of the GOST 2015 cipher parameters in type into ukm, which
 * must be exactly ukm_len bytes long: 1, 0 or -1 as asn1_to_param. */
int zv_eng_crypter_read_ukm(const zv_eng_crypter *self, ASN1_TYPE *type, unsigned char *ukm,
                            int ukm_len);
/* Writes GOST 2015 cipher parameters with the given UKM into type: 1 or -1
 * as param_to_asn1. */
int zv_eng_crypter_write_ukm(ASN1_TYPE *type, const unsigned char *ukm, int ukm_len);

/* Record sizes and constructors of the derived classes. */
zv_eng_crypter zv_eng_gost89_crypter_new(EVP_CIPHER_CTX *ctx);
zv_eng_crypter zv_eng_gost3412_crypter_new(EVP_CIPHER_CTX *ctx);
zv_eng_crypter zv_eng_gost3412_omac_crypter_new(EVP_CIPHER_CTX *ctx);

#ifdef __cplusplus
}
#endif

#endif
