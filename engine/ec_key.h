/* The engine key object attached to every GOST EC key (an OpenSSL EC_KEY
 * carrying the engine's EC_KEY_METHOD). The object does the real work:
 * signing, verification and the VKO and KEG key agreements. Object model:
 * engine/engine_objects.h. The software subclass is engine/soft/ec_key.h;
 * the on-token subclass derives from this base the same way. */
#ifndef ZV_ENGINE_EC_KEY_H
#define ZV_ENGINE_EC_KEY_H

#include <stddef.h>
#include <stdint.h>

#include <openssl/ec.h>

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Input of a key agreement (slots 4 and 5). */
typedef struct zv_eng_derive_input {
    unsigned char pub[128]; /* peer public key x || y, little-endian */
    uint64_t pub_len;       /* 64 or 128 bytes used */
    unsigned char ukm[32];
    uint64_t ukm_len;
} zv_eng_derive_input;

typedef struct zv_eng_ec_key zv_eng_ec_key;

/* Base record; a derived record begins with it. */
typedef struct zv_eng_ec_key_rec {
    EC_KEY *key;                /* the key the object is attached to; not owned */
    zv_crypt_ec_key *lib_key;   /* owned; holds at least the public key */
    int nid;                    /* 811, 979 or 980 */
} zv_eng_ec_key_rec;

/* Base table, slots 0..5; empty slots are NULL. slot_count is no slot: it
 * tells how many slots the object's class has (6 base, 7 on-token, 9
 * software), so that slot 6 is only read from tables that have it. */
typedef struct zv_eng_ec_key_ops {
    unsigned slot_count;
    /* 0 */ void (*release)(zv_eng_ec_key *self);
    /* 1 */ int (*nid)(const zv_eng_ec_key *self);
    /* 2: sig NULL stores the size in *sig_len */
    /* 2 */ int (*sign)(const zv_eng_ec_key *self, const unsigned char *tbs, size_t tbs_len, unsigned char *sig,
                        size_t *sig_len);
    /* 3: 1 valid, 0 does not verify (nothing raised), -1 error */
    /* 3 */ int (*verify)(const zv_eng_ec_key *self, const unsigned char *tbs, size_t tbs_len,
                          const unsigned char *sig, size_t sig_len);
    /* 4 */ int (*derive_keg)(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                              size_t out_len);
    /* 5 */ int (*derive_vko)(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                              size_t out_len);
} zv_eng_ec_key_ops;

#define ZV_ENG_EC_KEY_BASE_SLOTS 6u

/* Slot 6 of any derived class that has one (software: generate, on-token:
 * invalidate) has this form; the table struct of such a class begins with
 * zv_eng_ec_key_ops and then this member. */
typedef int (*zv_eng_ec_key_slot6)(const zv_eng_ec_key *self);

struct zv_eng_ec_key {
    const zv_eng_ec_key_ops *ops;
    zv_eng_ec_key_rec *rec;
};

/* The base table filler and getter (derived fillers run the filler first). */
void zv_eng_ec_key_fill_ops(zv_eng_ec_key_ops *table);
const zv_eng_ec_key_ops *zv_eng_ec_key_get_ops(void);

/* --- Binding to OpenSSL --- */

/* Engine bind and destroy steps: the engine's EC_KEY_METHOD, all callbacks
 * empty but finish (zv_eng_ec_key_finish). create: 1 or 0. destroy: 1. */
int create_ec_key_method(void);
int destroy_ec_key_method(void);
const EC_KEY_METHOD *zv_eng_ec_key_method(void);

/* EC_KEY_new with the engine's method; NULL on failure. */
EC_KEY *zv_eng_new_ec_key(void);
/* Attaches the object (ex_data 0 = table, 1 = record). 1 or 0. */
int zv_eng_set0_ec_key(EC_KEY *key, zv_eng_ec_key object);
/* The attached object; the empty one and wrong_key raised when none. */
zv_eng_ec_key zv_eng_get0_ec_key(const EC_KEY *key);
/* The EC_KEY_METHOD's finish: releases the attached object. */
void zv_eng_ec_key_finish(EC_KEY *key);
/* The empty base object. */
zv_eng_ec_key zv_eng_ec_key_null(void);
/* Slot 6 (generate) of the attached object; 0 when it has none. */
int zv_eng_ec_keygen(EC_KEY *key);

/* --- Base class --- */

/* Initialises the record of object (allocated by the caller, derived or
 * not): stores key and nid, creates the library key for the parameter set,
 * sets the key's group and attaches object (with its own table). 1 or 0;
 * on failure nothing stays made. */
int zv_eng_ec_key_init(zv_eng_ec_key *object, EC_KEY *key, int nid, int paramset_nid);
/* An object of the class with table ops and a base-sized record, set up
 * by zv_eng_ec_key_init; a NULL record on failure. */
zv_eng_ec_key zv_eng_ec_key_new_with_ops(const zv_eng_ec_key_ops *ops, EC_KEY *key, int nid,
                                         int paramset_nid);
/* A base object (no caller in the program). */
zv_eng_ec_key zv_eng_ec_key_new(EC_KEY *key, int nid, int paramset_nid);
/* Re-attaches the empty object to the key and frees the library key; the
 * record itself is left to the caller. */
void zv_eng_ec_key_detach(const zv_eng_ec_key *self);
void zv_eng_ec_key_release(zv_eng_ec_key *self);
int zv_eng_ec_key_nid(const zv_eng_ec_key *self);
int zv_eng_ec_key_verify(const zv_eng_ec_key *self, const unsigned char *tbs, size_t tbs_len,
                         const unsigned char *sig, size_t sig_len);
/* Loads a checked public key (x || y, little-endian) into the library key
 * and the EC_KEY's public point. 1 or 0. */
int zv_eng_ec_key_set_pub_key(const zv_eng_ec_key *self, const unsigned char *bytes, size_t len);

#ifdef __cplusplus
}
#endif

#endif
