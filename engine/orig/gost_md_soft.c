/* The software digester: a digest computed by the software GOST library. */
#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/crypt_holder.h"
#include "engine/digests.h"
#include "engine/engine_errors.h"
#include "engine/engine_objects.h"
#include "engine/gostlib/zv_crypt.h"
#include "engine/util/lookups.h"

/* The record behind a software digester. Its only content is the library hash state. */
typedef struct soft_digester_rec {
    zv_crypt_hash *hash; /* owned */
} soft_digester_rec;

static soft_digester_rec *soft_rec(const zv_eng_digester *self)
{
    return (soft_digester_rec *)self->rec;
}

/* The hash and record are freed and the record pointer is cleared, so the clear that follows does
   not release twice. */
static void soft_digester_release(zv_eng_digester *self)
{
    soft_digester_rec *rec = soft_rec(self);
    if (rec == NULL)
        return;
    zv_crypt_hash_free(rec->hash);
    OPENSSL_free(rec);
    self->rec = NULL;
}

static zv_eng_digester soft_digester_clone(const zv_eng_digester *self);

static int soft_digester_update(zv_eng_digester *self, const void *data, size_t len)
{
    zv_crypt_hash_update(soft_rec(self)->hash, (const uint8_t *)data, len);
    return 1;
}

static int soft_digester_final(zv_eng_digester *self, unsigned char *out, size_t len)
{
    /* len enters as the EVP digest size, the room the caller's buffer provides. */
    zv_crypt_status st = zv_crypt_hash_final(soft_rec(self)->hash, out, &len);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        return 0;
    }
    return 1;
}

static void soft_digester_fill(zv_eng_digester_ops *t)
{
    /* Filling the base table first keeps entries the base sets if this table stops overriding
       them. */
    zv_eng_digester_fill(t);
    t->release = soft_digester_release;
    t->clone = soft_digester_clone;
    t->update = soft_digester_update;
    t->final = soft_digester_final;
}

ZV_ENG_TABLE_GETTER(zv_eng_soft_digester_get_ops, zv_eng_digester_ops, soft_digester_fill)

static zv_eng_digester soft_digester_empty(void)
{
    /* The software table without a record, returned on every failure so callers test d.rec. */
    zv_eng_digester d = {zv_eng_soft_digester_get_ops(), NULL};
    return d;
}

/* A record around an existing hash (taken over), or the empty digester. */
static zv_eng_digester soft_digester_wrap(zv_crypt_hash *hash)
{
    /* Takes ownership of hash. On failure it is freed as well, so no caller ever frees a hash it
       passed in. */
    zv_eng_digester d = soft_digester_empty();
    soft_digester_rec *rec = NULL;
    if (d.ops == NULL || (rec = OPENSSL_zalloc(sizeof *rec)) == NULL) {
        if (d.ops != NULL)
            ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        zv_crypt_hash_free(hash);
        return d;
    }
    rec->hash = hash;
    d.rec = (zv_eng_digester_rec *)rec;
    return d;
}

static zv_eng_digester soft_digester_clone(const zv_eng_digester *self)
{
    zv_crypt_hash *copy = NULL;
    /* Copies the library hash state, so the original and the copy hash further data independently. */
    zv_crypt_status st = zv_crypt_hash_copy(soft_rec(self)->hash, &copy);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        return soft_digester_empty();
    }
    return soft_digester_wrap(copy);
}

zv_eng_digester zv_eng_soft_digester_new(int nid)
{
    zv_crypt_hash *hash = NULL;
    /* The library hash kind comes from the digest NID, and the hash is reset before any data is
       fed to it. */
    zv_crypt_status st = zv_crypt_hash_new(zv_eng_get0_crypt(), (uint32_t)zv_eng_md_to_hash_kind(nid), &hash);
    if (st == ZV_CRYPT_OK)
        st = zv_crypt_hash_reset(hash);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        zv_crypt_hash_free(hash);
        return soft_digester_empty();
    }
    return soft_digester_wrap(hash);
}
