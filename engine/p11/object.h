/* Token objects over an engine session: the generic object (a session
 * reference and an object handle, 0 once invalidated or destroyed), the
 * secret key and the GOST keys with their private and public variants.
 * Object model: engine/engine_objects.h. */
#ifndef ZV_ENGINE_P11_OBJECT_H
#define ZV_ENGINE_P11_OBJECT_H

#include <stddef.h>

#include "engine/p11/sess.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A byte buffer handed to the caller, who frees it with OPENSSL_free. */
typedef struct zv_eng_p11_buf {
    unsigned char *data;
    size_t len;
} zv_eng_p11_buf;

/* ---- generic token object ---- */

typedef struct zv_eng_p11_object zv_eng_p11_object;

typedef struct zv_eng_p11_object_rec {
    zv_eng_p11_session sess; /* holds a reference of its own */
    CK_OBJECT_HANDLE handle;
} zv_eng_p11_object_rec;

typedef struct zv_eng_p11_object_ops {
    /* 0 */ void (*release)(zv_eng_p11_object *self);
    /* 1 */ int (*invalidate)(const zv_eng_p11_object *self);
    /* 2 */ int (*destroy)(const zv_eng_p11_object *self);
} zv_eng_p11_object_ops;

struct zv_eng_p11_object {
    const zv_eng_p11_object_ops *ops;
    zv_eng_p11_object_rec *rec;
};

const zv_eng_p11_object_ops *zv_eng_p11_object_get_ops(void);
void zv_eng_p11_object_fill_ops(zv_eng_p11_object_ops *table);

/* Base initialisation of a record of any class: a new session reference and
 * the handle. Base teardown: releases that reference. */
int zv_eng_p11_object_init(zv_eng_p11_object_rec *rec, const zv_eng_p11_session *sess, CK_OBJECT_HANDLE handle);
void zv_eng_p11_object_teardown(zv_eng_p11_object_rec *rec);
void zv_eng_p11_object_release(zv_eng_p11_object *self);

/* Under the session lock: forgets the handle. Result of the unlock. */
int zv_eng_p11_object_invalidate(const zv_eng_p11_object *self);
/* Under the session lock: removes the object from the token and forgets the
 * handle. 1 only when both the destroy and the unlock succeeded. */
int zv_eng_p11_object_destroy(const zv_eng_p11_object *self);
/* An attribute's value in a new buffer; {NULL, 0} on any failure, an empty
 * value included. No lock: callers hold the session lock. */
zv_eng_p11_buf zv_eng_p11_object_get_attr(const zv_eng_p11_object *self, CK_ATTRIBUTE_TYPE type);
/* A CK_ULONG attribute. No lock. */
int zv_eng_p11_object_get_ulong(const zv_eng_p11_object *self, CK_ATTRIBUTE_TYPE type, CK_ULONG *out);

/* ---- secret key ---- */

typedef struct zv_eng_p11_secret_key zv_eng_p11_secret_key;

typedef struct zv_eng_p11_secret_key_ops {
    zv_eng_p11_object_ops base;
    /* 3 */ zv_eng_p11_buf (*get_value)(const zv_eng_p11_secret_key *self);
} zv_eng_p11_secret_key_ops;

struct zv_eng_p11_secret_key {
    const zv_eng_p11_secret_key_ops *ops;
    zv_eng_p11_object_rec *rec;
};

const zv_eng_p11_secret_key_ops *zv_eng_p11_secret_key_get_ops(void);
zv_eng_p11_secret_key zv_eng_p11_secret_key_new(const zv_eng_p11_session *sess, CK_OBJECT_HANDLE handle);
zv_eng_p11_secret_key zv_eng_p11_secret_key_null(void);
/* CKA_VALUE under the session lock; {NULL, 0} when anything fails. */
zv_eng_p11_buf zv_eng_p11_secret_key_get_value(const zv_eng_p11_secret_key *self);

/* ---- GOST keys ---- */

typedef struct zv_eng_p11_gost_key zv_eng_p11_gost_key;

typedef struct zv_eng_p11_gost_key_rec {
    zv_eng_p11_object_rec base;
    int key_nid;      /* 811, 979 or 980 */
    int paramset_nid; /* a GOST R 34.10 parameter set */
} zv_eng_p11_gost_key_rec;

typedef struct zv_eng_p11_gost_key_ops {
    zv_eng_p11_object_ops base;
    /* 3 */ int (*key_nid)(const zv_eng_p11_gost_key *self);
    /* 4 */ int (*paramset_nid)(const zv_eng_p11_gost_key *self);
} zv_eng_p11_gost_key_ops;

struct zv_eng_p11_gost_key {
    const zv_eng_p11_gost_key_ops *ops;
    zv_eng_p11_gost_key_rec *rec;
};

int zv_eng_p11_gost_key_nid(const zv_eng_p11_gost_key *self);
int zv_eng_p11_gost_key_paramset_nid(const zv_eng_p11_gost_key *self);
/* Reads the key type and parameters under the session lock: key NID by
 * CKA_KEY_TYPE and CKA_GOSTR3411_PARAMS, parameter set by the DER of
 * CKA_GOSTR3410_PARAMS ("unknown_key_type", "unknown_oid"). 1 or 0. */
int zv_eng_p11_gost_key_init(zv_eng_p11_gost_key_rec *rec);
/* The parameter-set NID whose OID's DER equals value; 0 when none. */
int zv_eng_p11_gost_key_paramset(const unsigned char *value, size_t len);

typedef zv_eng_p11_gost_key zv_eng_p11_gost_private_key;
const zv_eng_p11_gost_key_ops *zv_eng_p11_gost_private_key_get_ops(void);
zv_eng_p11_gost_private_key zv_eng_p11_gost_private_key_new(const zv_eng_p11_session *sess, CK_OBJECT_HANDLE handle);
zv_eng_p11_gost_private_key zv_eng_p11_gost_private_key_null(void);

typedef struct zv_eng_p11_gost_public_key zv_eng_p11_gost_public_key;

typedef struct zv_eng_p11_gost_public_key_rec {
    zv_eng_p11_gost_key_rec base;
    unsigned char *value; /* CKA_VALUE, read once at construction; owned */
    size_t value_len;
} zv_eng_p11_gost_public_key_rec;

typedef struct zv_eng_p11_gost_public_key_ops {
    zv_eng_p11_gost_key_ops base;
    /* 5: the value without copying */
    zv_eng_p11_buf (*get_value)(const zv_eng_p11_gost_public_key *self);
} zv_eng_p11_gost_public_key_ops;

struct zv_eng_p11_gost_public_key {
    const zv_eng_p11_gost_public_key_ops *ops;
    zv_eng_p11_gost_public_key_rec *rec;
};

zv_eng_p11_gost_public_key zv_eng_p11_gost_public_key_new(const zv_eng_p11_session *sess, CK_OBJECT_HANDLE handle);
zv_eng_p11_buf zv_eng_p11_gost_public_key_get_value(const zv_eng_p11_gost_public_key *self);

/* Views of a derived object as its base (same addresses). */
#define ZV_ENG_P11_AS_OBJECT(derived) \
    ((zv_eng_p11_object){(const zv_eng_p11_object_ops *)(derived).ops, (zv_eng_p11_object_rec *)(derived).rec})
#define ZV_ENG_P11_AS_GOST_KEY(derived) \
    ((zv_eng_p11_gost_key){(const zv_eng_p11_gost_key_ops *)(derived).ops, (zv_eng_p11_gost_key_rec *)(derived).rec})

#ifdef __cplusplus
}
#endif

#endif
