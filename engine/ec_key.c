/*
 * Ties engine key objects to OpenSSL EC_KEYs. An EC_KEY made with the engine's method carries the
 * object's table and record in ex_data slots 0 and 1. When OpenSSL frees the key, the method's
 * finish callback passes the object to its table's release slot. create_ec_key_method must run
 * before zv_eng_new_ec_key can succeed. init attaches an object only once it is fully built, and
 * detach re-attaches the empty object so later lookups find nothing to free.
 */
#include "engine/ec_key.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/crypt_holder.h"
#include "engine/crypto/ec.h"
#include "engine/engine_errors.h"
#include "engine/engine_objects.h"
#include "engine/gost_errors.h"
#include "engine/orig/gost_ec_sign.h"
#include "engine/util/lookups.h"

/* Fixed ex_data indices of the attached object. */
enum { EX_TABLE = 0, EX_RECORD = 1 };

/* The common start of every derived table that has a slot 6. */
typedef struct ec_key_ops_with_slot6 {
    /* Must stay the first member, so a derived table's address is also its base table's address. */
    zv_eng_ec_key_ops base;
    /* Read only after slot_count shows that the table has it (see zv_eng_ec_keygen). */
    zv_eng_ec_key_slot6 slot6;
} ec_key_ops_with_slot6;

/* Shared by create, destroy and zv_eng_new_ec_key; it is NULL before create and after destroy. */
static EC_KEY_METHOD *ec_key_method = NULL;

void zv_eng_ec_key_fill_ops(zv_eng_ec_key_ops *t)
{
    /* Six base slots, so zv_eng_ec_keygen refuses to read slot 6 from a base table. */
    t->slot_count = ZV_ENG_EC_KEY_BASE_SLOTS;
    t->release = zv_eng_ec_key_release;
    t->nid = zv_eng_ec_key_nid;
    t->verify = zv_eng_ec_key_verify;
}

ZV_ENG_TABLE_GETTER(zv_eng_ec_key_get_ops, zv_eng_ec_key_ops, zv_eng_ec_key_fill_ops)

int create_ec_key_method(void)
{
    EC_KEY_METHOD *method = EC_KEY_METHOD_new(NULL);
    if (method == NULL)
        return 0;
    /* The keys' groups are kept as long as their method. */
    if (!zv_eng_ec_groups_init()) {
        EC_KEY_METHOD_free(method);
        return 0;
    }
    /* Only finish is set, so EC_KEY_free on a key with this method runs zv_eng_ec_key_finish and
       releases the attached object. */
    EC_KEY_METHOD_set_init(method, NULL, zv_eng_ec_key_finish, NULL, NULL, NULL, NULL);
    ec_key_method = method;
    return 1;
}

int destroy_ec_key_method(void)
{
    EC_KEY_METHOD_free(ec_key_method);
    ec_key_method = NULL;
    zv_eng_ec_groups_free();
    return 1;
}

const EC_KEY_METHOD *zv_eng_ec_key_method(void)
{
    return ec_key_method;
}

EC_KEY *zv_eng_new_ec_key(void)
{
    EC_KEY *key = EC_KEY_new();
    if (key == NULL)
        return NULL;
    /* Without a built method the new key is freed and NULL is returned. */
    if (ec_key_method == NULL || !EC_KEY_set_method(key, ec_key_method)) {
        EC_KEY_free(key);
        return NULL;
    }
    return key;
}

int zv_eng_set0_ec_key(EC_KEY *key, zv_eng_ec_key object)
{
    /* Stores the table first, then the record; returns 0 if either store fails. */
    return EC_KEY_set_ex_data(key, EX_TABLE, (void *)object.ops) && EC_KEY_set_ex_data(key, EX_RECORD, object.rec);
}

zv_eng_ec_key zv_eng_ec_key_null(void)
{
    zv_eng_ec_key empty = {zv_eng_ec_key_get_ops(), NULL};
    return empty;
}

zv_eng_ec_key zv_eng_get0_ec_key(const EC_KEY *key)
{
    zv_eng_ec_key object = {NULL, NULL};
    if (key != NULL) {
        object.ops = EC_KEY_get_ex_data(key, EX_TABLE);
        object.rec = EC_KEY_get_ex_data(key, EX_RECORD);
    }
    /* A key with either slot unset counts as having no object; callers test rec of the returned
       empty object. */
    if (object.ops == NULL || object.rec == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return zv_eng_ec_key_null();
    }
    return object;
}

void zv_eng_ec_key_finish(EC_KEY *key)
{
    zv_eng_ec_key object = zv_eng_get0_ec_key(key);
    /* Calls through the table, so a derived class's release override tears down its larger record. */
    if (object.rec != NULL)
        object.ops->release(&object);
}

int zv_eng_ec_keygen(EC_KEY *key)
{
    zv_eng_ec_key object = zv_eng_get0_ec_key(key);
    if (object.rec == NULL)
        return 0;
    /* Example: a base table has slot_count 6 and is refused; a software table has 9, so it is cast
       and slot 6 is read. */
    if (object.ops->slot_count <= ZV_ENG_EC_KEY_BASE_SLOTS) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return 0;
    }
    const ec_key_ops_with_slot6 *ops = (const ec_key_ops_with_slot6 *)object.ops;
    /* An empty slot 6 yields 0 without raising anything. */
    return ops->slot6 != NULL && ops->slot6(&object);
}

int zv_eng_ec_key_init(zv_eng_ec_key *object, EC_KEY *key, int nid, int paramset_nid)
{
    zv_eng_ec_key_rec *rec = object->rec;
    rec->key = key;
    rec->nid = nid;
    rec->lib_key = NULL;
    /* The key type fixes the curve's size: a known parameter set of the other
     * size made keys whose key and signature sizes disagreed with the type's.
     * Unknown sets are refused below, as unsupported. */
    const int paramset_bits = zv_eng_paramset_key_bits(paramset_nid);
    /* A paramset_bits of 0 passes this test; a set of 512 bits against a type of 256 bits is
       refused here. */
    if (paramset_bits != 0 && paramset_bits != zv_eng_key_type_bits(nid)) {
        ZV_GOST_RAISE(ZV_GOST_R_INVALID_PARAMSET);
        return 0;
    }
    const zv_crypt_status status = zv_crypt_ec_key_new(zv_eng_get0_crypt(), ZV_CRYPT_EC_KEY_TYPE_GOST,
                                                       (uint32_t)zv_eng_paramset_to_curve(paramset_nid), &rec->lib_key);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        /* Cleared so that a later detach or release frees nothing. */
        rec->lib_key = NULL;
        return 0;
    }
    if (!fill_gost_ec_params(key, paramset_nid))
        goto fail;
    /* Attached last, so no lookup can find an object whose library key or group is unset. */
    if (!zv_eng_set0_ec_key(key, *object)) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
        goto fail;
    }
    return 1;
fail:
    /* The record stays allocated; its caller frees it, as new_with_ops does. */
    zv_crypt_ec_key_free(rec->lib_key);
    rec->lib_key = NULL;
    return 0;
}

zv_eng_ec_key zv_eng_ec_key_new_with_ops(const zv_eng_ec_key_ops *ops, EC_KEY *key, int nid,
                                         int paramset_nid)
{
    zv_eng_ec_key object = {ops, NULL};
    /* A NULL table, from a getter that could not take the lock, gives {NULL, NULL} without raising
       anything. */
    if (ops == NULL)
        return object;
    /* Zeroed so every record field starts as NULL or 0 before init. */
    object.rec = OPENSSL_zalloc(sizeof(*object.rec));
    if (object.rec == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return object;
    }
    if (!zv_eng_ec_key_init(&object, key, nid, paramset_nid)) {
        OPENSSL_free(object.rec);
        object.rec = NULL;
    }
    return object;
}

zv_eng_ec_key zv_eng_ec_key_new(EC_KEY *key, int nid, int paramset_nid)
{
    return zv_eng_ec_key_new_with_ops(zv_eng_ec_key_get_ops(), key, nid, paramset_nid);
}

void zv_eng_ec_key_detach(const zv_eng_ec_key *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    /* Later lookups on the EC_KEY must find the empty object, not a freed record. */
    if (self->rec->key != NULL)
        zv_eng_set0_ec_key(self->rec->key, zv_eng_ec_key_null());
    zv_crypt_ec_key_free(self->rec->lib_key);
    /* Cleared so that a repeated detach does not free it again. */
    self->rec->lib_key = NULL;
}

void zv_eng_ec_key_release(zv_eng_ec_key *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    zv_eng_ec_key_detach(self);
    OPENSSL_free(self->rec);
    /* A second release of the same pair then does nothing. */
    self->rec = NULL;
}

int zv_eng_ec_key_nid(const zv_eng_ec_key *self)
{
    /* rec must be non-NULL; the empty object is not accepted here. */
    return self->rec->nid;
}

int zv_eng_ec_key_verify(const zv_eng_ec_key *self, const unsigned char *tbs, size_t tbs_len,
                         const unsigned char *sig, size_t sig_len)
{
    /* The engine's signatures are the byte reversal of the library's. */
    unsigned char *reversed = OPENSSL_malloc(sig_len > 0 ? sig_len : 1);
    if (reversed == NULL)
        return -1;
    /* For a 64-byte signature, reversed[0] = sig[63] and reversed[63] = sig[0]. */
    for (size_t i = 0; i < sig_len; ++i)
        reversed[i] = sig[sig_len - 1 - i];
    const zv_crypt_status status = zv_crypt_ec_verify(self->rec->lib_key, tbs, tbs_len, reversed, sig_len);
    OPENSSL_free(reversed);
    if (status == ZV_CRYPT_OK)
        return 1;
    /* A mismatch returns 0 with nothing queued, which keeps slot 3's 1/0/-1 contract. */
    if (status == ZV_CRYPT_E_INVALID_SIGNATURE)
        return 0;
    ZV_ENG_RAISE_CRYPT(status);
    return -1;
}

int zv_eng_ec_key_set_pub_key(const zv_eng_ec_key *self, const unsigned char *bytes, size_t len)
{
    /* The library key takes the point first; the EC_KEY is updated only if the library key accepts
       it. */
    const zv_crypt_status status = zv_crypt_ec_key_set(self->rec->lib_key, bytes, len, NULL, 0, 1);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        return 0;
    }
    return zv_eng_set_ossl_pub_key_from_buf(self->rec->key, bytes, len);
}
