/*
 * A GOST EC key whose private operations run on a token. Construction wraps the optional private
 * key handle and the public key handle, reads the public value into the base EC key, keeps the
 * private key wrapper and a dealer over the same session, and drops the public key wrapper.
 * Signing and both key agreements go through that dealer. A derivation copies the agreed value out
 * of the token and destroys the derived token object. Invalidate acts on the private key object
 * only.
 */
#include "engine/hard/ec_key.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/obj_mac.h>

#include "engine/engine_errors.h"
#include "engine/engine_objects.h"

/* Starts from the base ops, overrides release, sign and the two derivations, and adds the
   invalidate slot, which slot_count counts. */
static void hard_ec_key_fill(zv_eng_hard_ec_key_ops *t)
{
    zv_eng_ec_key_fill_ops(&t->base);
    t->base.slot_count = ZV_ENG_EC_KEY_BASE_SLOTS + 1;
    t->base.release = zv_eng_hard_ec_key_release;
    t->base.sign = zv_eng_hard_ec_key_sign;
    t->base.derive_keg = zv_eng_hard_ec_key_derive_keg;
    t->base.derive_vko = zv_eng_hard_ec_key_derive_vko;
    t->invalidate = zv_eng_hard_ec_key_invalidate;
}

ZV_ENG_TABLE_GETTER(zv_eng_hard_ec_key_get_ops, zv_eng_hard_ec_key_ops, hard_ec_key_fill)

static zv_eng_hard_ec_key_rec *hard_rec(const zv_eng_ec_key *self)
{
    return (zv_eng_hard_ec_key_rec *)self->rec;
}

/* Tolerates an empty wrapper, and always leaves rec NULL. */
static void release_private_key(zv_eng_p11_gost_private_key *key)
{
    zv_eng_p11_object object = ZV_ENG_P11_AS_OBJECT(*key);
    if (object.rec != NULL)
        object.ops->release(&object);
    key->rec = NULL;
}

static void release_public_key(zv_eng_p11_gost_public_key *key)
{
    zv_eng_p11_object object = ZV_ENG_P11_AS_OBJECT(*key);
    if (object.rec != NULL)
        object.ops->release(&object);
    key->rec = NULL;
}

zv_eng_ec_key zv_eng_hard_ec_key_new(EC_KEY *key, const zv_eng_p11_session *sess, CK_OBJECT_HANDLE private_handle,
                                     CK_OBJECT_HANDLE public_handle)
{
    const zv_eng_hard_ec_key_ops *ops = zv_eng_hard_ec_key_get_ops();
    zv_eng_ec_key none = zv_eng_ec_key_null();
    if (ops == NULL)
        return none;
    zv_eng_p11_gost_private_key private_key = zv_eng_p11_gost_private_key_null();
    /* A handle of 0 gives a public-only key. Sign and derive then fail in the dealer with
       could_not_find_private_key. */
    if (private_handle != 0) {
        private_key = zv_eng_p11_gost_private_key_new(sess, private_handle);
        if (private_key.rec == NULL)
            return none;
    }
    zv_eng_p11_gost_public_key public_key = zv_eng_p11_gost_public_key_new(sess, public_handle);
    if (public_key.rec == NULL) {
        release_private_key(&private_key);
        return none;
    }
    /* Key and parameter-set NIDs come from the private key when there is one, otherwise from the
       public key. */
    const zv_eng_p11_gost_key_rec *described =
        private_key.rec != NULL ? private_key.rec : (const zv_eng_p11_gost_key_rec *)public_key.rec;
    const zv_eng_p11_buf value = zv_eng_p11_gost_public_key_get_value(&public_key);
    /* A public key whose value cannot be read gives no record. */
    zv_eng_hard_ec_key_rec *rec = value.data != NULL ? OPENSSL_zalloc(sizeof *rec) : NULL;
    if (rec == NULL) {
        release_public_key(&public_key);
        release_private_key(&private_key);
        return none;
    }
    zv_eng_ec_key object = {&ops->base, &rec->base};
    if (!zv_eng_ec_key_init(&object, key, described->key_nid, described->paramset_nid)) {
        OPENSSL_free(rec);
        release_public_key(&public_key);
        release_private_key(&private_key);
        return none;
    }
    /* The dealer is made only if the public value was set. Otherwise dealer.rec stays NULL from
       the zeroed allocation and the cleanup below runs. */
    if (zv_eng_ec_key_set_pub_key(&object, value.data, value.len))
        rec->dealer = zv_eng_p11_dealer_new(sess);
    if (rec->dealer.rec == NULL) {
        /* Detach undoes zv_eng_ec_key_init before the record is freed. */
        zv_eng_ec_key_detach(&object);
        OPENSSL_free(rec);
        release_public_key(&public_key);
        release_private_key(&private_key);
        return none;
    }
    rec->private_key = private_key;
    /* Only the private key and the dealer stay with the object. */
    release_public_key(&public_key);
    return object;
}

void zv_eng_hard_ec_key_release(zv_eng_ec_key *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    zv_eng_hard_ec_key_rec *rec = hard_rec(self);
    zv_eng_ec_key_detach(self);
    release_private_key(&rec->private_key);
    zv_eng_p11_dealer_release(&rec->dealer);
    OPENSSL_free(rec);
    self->rec = NULL;
}

static size_t signature_size(int nid)
{
    /* 128 bytes for 512-bit keys and 64 for the others; sign passes this to the dealer as the
       room. */
    return nid == NID_id_GostR3410_2012_512 ? 128 : 64;
}

int zv_eng_hard_ec_key_sign(const zv_eng_ec_key *self, const unsigned char *digest, size_t digest_len,
                            unsigned char *sig, size_t *sig_len)
{
    zv_eng_hard_ec_key_rec *rec = hard_rec(self);
    const size_t size = signature_size(rec->base.nid);
    /* A NULL sig is a size query and does not touch the token. */
    if (sig == NULL) {
        *sig_len = size;
        return 1;
    }
    if (*sig_len < size) {
        ZV_ENG_RAISE(ZV_ENG_R_BUFFER_TOO_SMALL);
        return 0;
    }
    const zv_eng_p11_gost_key key = ZV_ENG_P11_AS_GOST_KEY(rec->private_key);
    if (!zv_eng_p11_dealer_sign(&rec->dealer, &key, digest, digest_len, sig, size))
        return 0;
    *sig_len = size;
    return 1;
}

typedef zv_eng_p11_secret_key (*dealer_derivation)(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key,
                                                   const zv_eng_derive_input *input);

/* Derives on the token, reads the value into out and removes the derived
 * key from the token again. */
static int hard_ec_key_derive(const zv_eng_ec_key *self, dealer_derivation derive, const zv_eng_derive_input *input,
                              unsigned char *out, size_t out_len)
{
    zv_eng_hard_ec_key_rec *rec = hard_rec(self);
    const zv_eng_p11_gost_key key = ZV_ENG_P11_AS_GOST_KEY(rec->private_key);
    zv_eng_p11_secret_key secret = derive(&rec->dealer, &key, input);
    if (secret.rec == NULL)
        return 0;
    int copied = 0;
    zv_eng_p11_buf value = zv_eng_p11_secret_key_get_value(&secret);
    if (value.data != NULL) {
        /* The value must be exactly out_len bytes long: a 32-byte value for a 64-byte out raises
           wrong_kek_len. The value is wiped in both cases. */
        if (value.len == out_len) {
            memcpy(out, value.data, out_len);
            copied = 1;
        } else {
            ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEK_LEN);
        }
        OPENSSL_clear_free(value.data, value.len);
    }
    zv_eng_p11_object object = ZV_ENG_P11_AS_OBJECT(secret);
    /* The token object is destroyed whether or not the copy succeeded. If the destroy fails, out
       is wiped and the call fails. */
    const int destroyed = zv_eng_p11_object_destroy(&object);
    object.ops->release(&object);
    if (copied && !destroyed)
        OPENSSL_cleanse(out, out_len);
    return copied && destroyed;
}

int zv_eng_hard_ec_key_derive_vko(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                                  size_t out_len)
{
    /* VKO requires an 8-byte UKM and checks it before using the token; KEG has no such check. */
    if (input->ukm_len != 8) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_UKM_LEN);
        return 0;
    }
    return hard_ec_key_derive(self, zv_eng_p11_dealer_derive_vko, input, out, out_len);
}

int zv_eng_hard_ec_key_derive_keg(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                                  size_t out_len)
{
    return hard_ec_key_derive(self, zv_eng_p11_dealer_derive_keg, input, out, out_len);
}

int zv_eng_hard_ec_key_invalidate(const zv_eng_ec_key *self)
{
    zv_eng_hard_ec_key_rec *rec = hard_rec(self);
    /* A public-only key has nothing to invalidate. */
    if (rec->private_key.rec == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_FIND_PRIVATE_KEY);
        return 0;
    }
    const zv_eng_p11_object object = ZV_ENG_P11_AS_OBJECT(rec->private_key);
    return zv_eng_p11_object_invalidate(&object);
}
