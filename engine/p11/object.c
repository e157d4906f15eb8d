/*
 * Wraps token objects (secret keys and GOST private and public keys) as handles that pair an ops
 * table with a heap record holding a session reference and the object handle. Each ops table is
 * built from the generic one, with selected entries overridden, so release, invalidate and destroy
 * dispatch per kind. Attribute reads go through the session and must run between
 * zv_eng_p11_sess_lock and unlock; the low-level readers take no lock themselves. Constructors
 * return a handle whose rec is NULL on any failure, after undoing partial setup. GOST keys read
 * their key NID and parameter set once at construction, and public keys also cache CKA_VALUE.
 */
#include "engine/p11/object.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/objects.h>

#include "engine/engine_errors.h"
#include "engine/engine_objects.h"
#include "engine/p11/mechanisms.h"

/* ---- generic token object ---- */

void zv_eng_p11_object_fill_ops(zv_eng_p11_object_ops *t)
{
    /* The generic table. Each derived fill function calls this first, then overrides entries. */
    t->release = zv_eng_p11_object_release;
    t->invalidate = zv_eng_p11_object_invalidate;
    t->destroy = zv_eng_p11_object_destroy;
}

ZV_ENG_TABLE_GETTER(zv_eng_p11_object_get_ops, zv_eng_p11_object_ops, zv_eng_p11_object_fill_ops)

int zv_eng_p11_object_init(zv_eng_p11_object_rec *rec, const zv_eng_p11_session *sess, CK_OBJECT_HANDLE handle)
{
    /* An unset session fails before rec is touched, so the caller only has to free rec. */
    if (sess == NULL || sess->rec == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_SESSION_NOT_SET);
        return 0;
    }
    /* The reference is taken before the session struct is copied, so rec->sess owns exactly one
       reference, which teardown drops. */
    zv_eng_p11_sess_up_ref(sess);
    rec->sess = *sess;
    rec->handle = handle;
    return 1;
}

/* Drops only the session reference. Freeing the record is left to release or to a constructor's
   failure path. */
void zv_eng_p11_object_teardown(zv_eng_p11_object_rec *rec)
{
    zv_eng_p11_sess_release(&rec->sess);
}

/* Release frees the record but leaves the token object alone. Setting rec to NULL makes a second
   call a no-op. */
void zv_eng_p11_object_release(zv_eng_p11_object *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    zv_eng_p11_object_teardown(self->rec);
    OPENSSL_free(self->rec);
    self->rec = NULL;
}

/* Forgets the handle under the session lock without touching the token. The result is the unlock's
   result. */
int zv_eng_p11_object_invalidate(const zv_eng_p11_object *self)
{
    if (!zv_eng_p11_sess_lock(&self->rec->sess))
        return 0;
    self->rec->handle = 0;
    return zv_eng_p11_sess_unlock(&self->rec->sess);
}

int zv_eng_p11_object_destroy(const zv_eng_p11_object *self)
{
    if (!zv_eng_p11_sess_lock(&self->rec->sess))
        return 0;
    /* The handle is cleared only when the token destroy succeeded, so a failed destroy leaves it
       usable for another try. */
    const int destroyed = zv_eng_p11_sess_destroy_object(&self->rec->sess, self->rec->handle);
    if (destroyed)
        self->rec->handle = 0;
    const int unlocked = zv_eng_p11_sess_unlock(&self->rec->sess);
    return destroyed && unlocked;
}

/* The first call has no buffer and asks only for the length. The second fetches into a fresh
   allocation that the caller must free. Any failure returns {NULL, 0}. */
zv_eng_p11_buf zv_eng_p11_object_get_attr(const zv_eng_p11_object *self, CK_ATTRIBUTE_TYPE type)
{
    zv_eng_p11_buf none = {NULL, 0};
    CK_ATTRIBUTE attr = {type, NULL, 0};
    if (!zv_eng_p11_sess_get_attribute_value(&self->rec->sess, self->rec->handle, &attr, 1))
        return none;
    /* An empty attribute or CK_UNAVAILABLE_INFORMATION is treated the same as a read failure. */
    if (attr.ulValueLen == 0 || attr.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return none;
    unsigned char *data = OPENSSL_malloc(attr.ulValueLen);
    if (data == NULL)
        return none;
    attr.pValue = data;
    if (!zv_eng_p11_sess_get_attribute_value(&self->rec->sess, self->rec->handle, &attr, 1) || attr.ulValueLen == 0) {
        OPENSSL_free(data);
        return none;
    }
    /* The length is taken from the second call, so it reflects what the token actually wrote. */
    zv_eng_p11_buf buf = {data, attr.ulValueLen};
    return buf;
}

int zv_eng_p11_object_get_ulong(const zv_eng_p11_object *self, CK_ATTRIBUTE_TYPE type, CK_ULONG *out)
{
    /* Reads straight into *out with sizeof(CK_ULONG) as the buffer length. */
    CK_ATTRIBUTE attr = {type, out, sizeof *out};
    return zv_eng_p11_sess_get_attribute_value(&self->rec->sess, self->rec->handle, &attr, 1);
}

/* ---- secret key ---- */

static void secret_key_release(zv_eng_p11_object *self)
{
    zv_eng_p11_object_release(self);
}

static void secret_key_fill(zv_eng_p11_secret_key_ops *t)
{
    zv_eng_p11_object_fill_ops(&t->base);
    t->base.release = secret_key_release;
    t->get_value = zv_eng_p11_secret_key_get_value;
}

ZV_ENG_TABLE_GETTER(zv_eng_p11_secret_key_get_ops, zv_eng_p11_secret_key_ops, secret_key_fill)

zv_eng_p11_secret_key zv_eng_p11_secret_key_null(void)
{
    /* The null handle has its ops set and a NULL rec. Constructors return it on failure, so
       callers must test rec. */
    zv_eng_p11_secret_key empty = {zv_eng_p11_secret_key_get_ops(), NULL};
    return empty;
}

zv_eng_p11_secret_key zv_eng_p11_secret_key_new(const zv_eng_p11_session *sess, CK_OBJECT_HANDLE handle)
{
    zv_eng_p11_secret_key key = zv_eng_p11_secret_key_null();
    if (key.ops == NULL)
        return key;
    zv_eng_p11_object_rec *rec = OPENSSL_zalloc(sizeof *rec);
    if (rec == NULL)
        return key;
    /* A failed init took no session reference, so freeing rec is enough here. */
    if (!zv_eng_p11_object_init(rec, sess, handle)) {
        OPENSSL_free(rec);
        return key;
    }
    key.rec = rec;
    return key;
}

zv_eng_p11_buf zv_eng_p11_secret_key_get_value(const zv_eng_p11_secret_key *self)
{
    zv_eng_p11_buf none = {NULL, 0};
    const zv_eng_p11_object object = ZV_ENG_P11_AS_OBJECT(*self);
    /* get_attr takes no lock itself, so it is bracketed here. */
    if (!zv_eng_p11_sess_lock(&self->rec->sess))
        return none;
    zv_eng_p11_buf value = zv_eng_p11_object_get_attr(&object, CKA_VALUE);
    /* If unlock fails, a value that was already read is cleared and freed rather than returned. */
    if (!zv_eng_p11_sess_unlock(&self->rec->sess) || value.data == NULL) {
        OPENSSL_clear_free(value.data, value.len);
        return none;
    }
    return value;
}

/* ---- GOST keys ---- */

/* Parameter sets in the order of the engine's curve table. */
static const int gost_paramsets[] = {840, 841, 842, 843, 844, 1148, 1184, 1185, 1186, 998, 999, 1149};

static const unsigned char gost94_digest_oid[] = {0x06, 0x07, 0x2A, 0x85, 0x03, 0x02, 0x02, 0x1E, 0x01};
static const unsigned char streebog256_digest_oid[] = {0x06, 0x08, 0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x02, 0x02};

/* Each listed NID is DER-encoded through OpenSSL and compared with value as a whole encoding, tag
   and length included. The first match wins and no match returns 0. The encoding is freed on every
   iteration. */
int zv_eng_p11_gost_key_paramset(const unsigned char *value, size_t len)
{
    for (size_t i = 0; i < sizeof gost_paramsets / sizeof gost_paramsets[0]; ++i) {
        unsigned char *der = NULL;
        const int der_len = i2d_ASN1_OBJECT(OBJ_nid2obj(gost_paramsets[i]), &der);
        const int equal = der_len > 0 && (size_t)der_len == len && memcmp(der, value, len) == 0;
        OPENSSL_free(der);
        if (equal)
            return gost_paramsets[i];
    }
    return 0;
}

/* Matches the digest parameters byte-for-byte against the two tables. Anything else raises an
   unknown-OID error and yields 0. */
static int key_nid_of_digest_params(const zv_eng_p11_buf *params)
{
    if (params->len == sizeof gost94_digest_oid && memcmp(params->data, gost94_digest_oid, params->len) == 0)
        return NID_id_GostR3410_2001;
    if (params->len == sizeof streebog256_digest_oid && memcmp(params->data, streebog256_digest_oid, params->len) == 0)
        return NID_id_GostR3410_2012_256;
    ZV_ENG_RAISE(ZV_ENG_R_UNKNOWN_OID);
    return 0;
}

/* Reads key NID and parameter set; the caller holds the session lock. */
static int gost_key_read(zv_eng_p11_gost_key_rec *rec)
{
    /* A temporary generic view over rec->base, so the generic attribute readers can be reused. */
    const zv_eng_p11_object object = {zv_eng_p11_object_get_ops(), &rec->base};
    CK_ULONG key_type = 0;
    if (!zv_eng_p11_object_get_ulong(&object, CKA_KEY_TYPE, &key_type))
        return 0;
    int nid = 0;
    /* The standard key type needs its digest parameters to tell the two key NIDs apart, while the
       512-bit type maps directly. Any other type leaves nid at 0. */
    if (key_type == CKK_GOSTR3410) {
        zv_eng_p11_buf params = zv_eng_p11_object_get_attr(&object, CKA_GOSTR3411_PARAMS);
        if (params.data == NULL)
            return 0;
        nid = key_nid_of_digest_params(&params);
        OPENSSL_free(params.data);
    } else if (key_type == ZV_P11_CKK_GOSTR3410_512) {
        nid = NID_id_GostR3410_2012_512;
    }
    if (nid == 0) {
        ZV_ENG_RAISE(ZV_ENG_R_UNKNOWN_KEY_TYPE);
        return 0;
    }
    zv_eng_p11_buf params = zv_eng_p11_object_get_attr(&object, CKA_GOSTR3410_PARAMS);
    if (params.data == NULL)
        return 0;
    const int paramset = zv_eng_p11_gost_key_paramset(params.data, params.len);
    OPENSSL_free(params.data);
    if (paramset == 0) {
        ZV_ENG_RAISE(ZV_ENG_R_UNKNOWN_OID);
        return 0;
    }
    /* Both fields are written only after both lookups succeed, so on failure they keep their
       zeroed values. */
    rec->key_nid = nid;
    rec->paramset_nid = paramset;
    return 1;
}

int zv_eng_p11_gost_key_init(zv_eng_p11_gost_key_rec *rec)
{
    const zv_eng_p11_session *sess = &rec->base.sess;
    if (!zv_eng_p11_sess_lock(sess))
        return 0;
    /* Unlock is attempted even when the read failed, and a failure in either step makes init
       return 0. */
    const int read = gost_key_read(rec);
    const int unlocked = zv_eng_p11_sess_unlock(sess);
    return read && unlocked;
}

/* Returns the value cached at construction; no token access. */
int zv_eng_p11_gost_key_nid(const zv_eng_p11_gost_key *self)
{
    return self->rec->key_nid;
}

int zv_eng_p11_gost_key_paramset_nid(const zv_eng_p11_gost_key *self)
{
    return self->rec->paramset_nid;
}

/* Shared by the private and public tables, which then override release. */
static void gost_key_fill(zv_eng_p11_gost_key_ops *t)
{
    zv_eng_p11_object_fill_ops(&t->base);
    t->key_nid = zv_eng_p11_gost_key_nid;
    t->paramset_nid = zv_eng_p11_gost_key_paramset_nid;
}

static void private_key_release(zv_eng_p11_object *self)
{
    zv_eng_p11_object_release(self);
}

static void private_key_fill(zv_eng_p11_gost_key_ops *t)
{
    gost_key_fill(t);
    t->base.release = private_key_release;
}

ZV_ENG_TABLE_GETTER(zv_eng_p11_gost_private_key_get_ops, zv_eng_p11_gost_key_ops, private_key_fill)

zv_eng_p11_gost_private_key zv_eng_p11_gost_private_key_null(void)
{
    zv_eng_p11_gost_private_key empty = {zv_eng_p11_gost_private_key_get_ops(), NULL};
    return empty;
}

zv_eng_p11_gost_private_key zv_eng_p11_gost_private_key_new(const zv_eng_p11_session *sess, CK_OBJECT_HANDLE handle)
{
    zv_eng_p11_gost_private_key key = zv_eng_p11_gost_private_key_null();
    if (key.ops == NULL)
        return key;
    zv_eng_p11_gost_key_rec *rec = OPENSSL_zalloc(sizeof *rec);
    if (rec == NULL)
        return key;
    if (!zv_eng_p11_object_init(&rec->base, sess, handle)) {
        OPENSSL_free(rec);
        return key;
    }
    /* A failed read needs teardown because object_init already took a session reference. */
    if (!zv_eng_p11_gost_key_init(rec)) {
        zv_eng_p11_object_teardown(&rec->base);
        OPENSSL_free(rec);
        return key;
    }
    key.rec = rec;
    return key;
}

static void public_key_release(zv_eng_p11_object *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    /* The cached value is freed before teardown. A NULL rec returns early, as in the generic
       release. */
    zv_eng_p11_gost_public_key_rec *rec = (zv_eng_p11_gost_public_key_rec *)self->rec;
    OPENSSL_free(rec->value);
    zv_eng_p11_object_teardown(self->rec);
    OPENSSL_free(rec);
    self->rec = NULL;
}

static void public_key_fill(zv_eng_p11_gost_public_key_ops *t)
{
    gost_key_fill(&t->base);
    t->base.base.release = public_key_release;
    t->get_value = zv_eng_p11_gost_public_key_get_value;
}

ZV_ENG_TABLE_GETTER(zv_eng_p11_gost_public_key_get_ops, zv_eng_p11_gost_public_key_ops, public_key_fill)

zv_eng_p11_gost_public_key zv_eng_p11_gost_public_key_new(const zv_eng_p11_session *sess, CK_OBJECT_HANDLE handle)
{
    zv_eng_p11_gost_public_key key = {zv_eng_p11_gost_public_key_get_ops(), NULL};
    if (key.ops == NULL)
        return key;
    zv_eng_p11_gost_public_key_rec *rec = OPENSSL_zalloc(sizeof *rec);
    if (rec == NULL)
        return key;
    if (!zv_eng_p11_object_init(&rec->base.base, sess, handle)) {
        OPENSSL_free(rec);
        return key;
    }
    /* After the type read, CKA_VALUE is cached under the lock. A missing value counts as failure. */
    int ok = zv_eng_p11_gost_key_init(&rec->base);
    if (ok) {
        const zv_eng_p11_object object = {zv_eng_p11_object_get_ops(), &rec->base.base};
        ok = zv_eng_p11_sess_lock(sess);
        if (ok) {
            zv_eng_p11_buf value = zv_eng_p11_object_get_attr(&object, CKA_VALUE);
            rec->value = value.data;
            rec->value_len = value.len;
            ok = zv_eng_p11_sess_unlock(sess) && value.data != NULL;
        }
    }
    if (!ok) {
        /* rec->value is NULL unless the read returned data, because rec was zero-allocated. */
        OPENSSL_free(rec->value);
        zv_eng_p11_object_teardown(&rec->base.base);
        OPENSSL_free(rec);
        return key;
    }
    key.rec = rec;
    return key;
}

zv_eng_p11_buf zv_eng_p11_gost_public_key_get_value(const zv_eng_p11_gost_public_key *self)
{
    /* The cached buffer is returned without copying. It stays owned by the key and is valid only
       until release. */
    zv_eng_p11_buf value = {self->rec->value, self->rec->value_len};
    return value;
}
