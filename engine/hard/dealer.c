/*
 * Runs single token operations over one engine session. A dealer is an ops table plus a record
 * that holds its own session reference: zv_eng_p11_dealer_new takes that reference and
 * zv_eng_p11_dealer_release gives it back. Random, digest and sign each lock the session, run
 * their PKCS#11 calls and unlock, and succeed only if both the operation and the unlock succeed.
 * The two key agreements lock through lock_for_derive, build the mechanism parameters for the
 * key's NID, and hand the locked session to derive_locked, which creates a session secret key
 * object and unlocks on every path.
 */
#include "engine/hard/dealer.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/obj_mac.h>

#include "engine/engine_errors.h"
#include "engine/engine_objects.h"
#include "engine/p11/mechanisms.h"

/* The slots are filled in the order of zv_eng_p11_dealer_ops; zv_eng_p11_dealer_null takes its ops
   pointer from the getter built on this function. */
static void dealer_fill(zv_eng_p11_dealer_ops *t)
{
    t->release = zv_eng_p11_dealer_release;
    t->dup = zv_eng_p11_dealer_dup;
    t->generate_random = zv_eng_p11_dealer_generate_random;
    t->sign = zv_eng_p11_dealer_sign;
    t->derive_keg = zv_eng_p11_dealer_derive_keg;
    t->derive_vko = zv_eng_p11_dealer_derive_vko;
    t->digest = zv_eng_p11_dealer_digest;
}

ZV_ENG_TABLE_GETTER(zv_eng_p11_dealer_get_ops, zv_eng_p11_dealer_ops, dealer_fill)

zv_eng_p11_dealer zv_eng_p11_dealer_null(void)
{
    /* The empty dealer keeps the ops pointer but has no record; release does nothing for it. */
    zv_eng_p11_dealer empty = {zv_eng_p11_dealer_get_ops(), NULL};
    return empty;
}

zv_eng_p11_dealer zv_eng_p11_dealer_new(const zv_eng_p11_session *sess)
{
    zv_eng_p11_dealer dealer = zv_eng_p11_dealer_null();
    /* An empty dealer comes back when there is no ops table, no session or a session without a
       record. */
    if (dealer.ops == NULL || sess == NULL || sess->rec == NULL)
        return dealer;
    zv_eng_p11_dealer_rec *rec = OPENSSL_zalloc(sizeof *rec);
    if (rec == NULL)
        return dealer;
    /* The reference is taken only after the allocation succeeded, so a failed allocation leaves
       the session's count unchanged; release gives it back. */
    zv_eng_p11_sess_up_ref(sess);
    rec->sess = *sess;
    dealer.rec = rec;
    return dealer;
}

zv_eng_p11_dealer zv_eng_p11_dealer_dup(const zv_eng_p11_dealer *self)
{
    /* A new record with one more reference to the same session, built through
       zv_eng_p11_dealer_new. */
    return zv_eng_p11_dealer_new(&self->rec->sess);
}

void zv_eng_p11_dealer_release(zv_eng_p11_dealer *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    zv_eng_p11_sess_release(&self->rec->sess);
    OPENSSL_free(self->rec);
    /* Clearing rec makes a second release of the same dealer do nothing. */
    self->rec = NULL;
}

int zv_eng_p11_dealer_generate_random(const zv_eng_p11_dealer *self, unsigned char *buf, size_t len)
{
    const zv_eng_p11_session *sess = &self->rec->sess;
    /* A failed lock returns 0 before any token call, and buf is not written. */
    if (!zv_eng_p11_sess_lock(sess))
        return 0;
    const int generated = zv_eng_p11_sess_generate_random(sess, buf, len);
    /* The unlock runs even when generation failed, and a failed unlock fails the whole call. */
    const int unlocked = zv_eng_p11_sess_unlock(sess);
    return generated && unlocked;
}

/* Every NID other than the two tested, unknown ones included, gets the Streebog-256 mechanism. */
static CK_MECHANISM_TYPE digest_mechanism(int nid)
{
    if (nid == NID_id_GostR3411_94)
        return CKM_GOSTR3411;
    if (nid == NID_id_GostR3411_2012_512)
        return ZV_P11_CKM_GOSTR3411_12_512;
    return ZV_P11_CKM_GOSTR3411_12_256;
}

int zv_eng_p11_dealer_digest(const zv_eng_p11_dealer *self, int nid, const unsigned char *data, size_t len,
                             unsigned char *out, CK_ULONG out_len)
{
    const zv_eng_p11_session *sess = &self->rec->sess;
    CK_MECHANISM mechanism = {digest_mechanism(nid), NULL, 0};
    if (!zv_eng_p11_sess_lock(sess))
        return 0;
    /* In: the room in out. The token writes back the produced length, which is then dropped. */
    CK_ULONG produced = out_len;
    /* && skips the digest call when init fails; the unlock below still runs. */
    const int digested = zv_eng_p11_sess_digest_init(sess, &mechanism) &&
                         zv_eng_p11_sess_digest(sess, (CK_BYTE_PTR)data, len, out, &produced);
    const int unlocked = zv_eng_p11_sess_unlock(sess);
    return digested && unlocked;
}

/* A key with a handle to use for signing or key agreement. */
static int private_key_present(const zv_eng_p11_gost_key *key)
{
    /* A handle of 0 counts as no private key. */
    if (key == NULL || key->rec == NULL || key->rec->base.handle == 0) {
        ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_FIND_PRIVATE_KEY);
        return 0;
    }
    return 1;
}

int zv_eng_p11_dealer_sign(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key, const unsigned char *digest,
                           size_t digest_len, unsigned char *sig, CK_ULONG sig_len)
{
    if (!private_key_present(key))
        return 0;
    CK_MECHANISM mechanism = {0, NULL, 0};
    /* 2001 and 2012-256 keys share CKM_GOSTR3410. Any other NID raises wrong_key before the
       session is locked, so there is nothing to unlock. */
    switch (zv_eng_p11_gost_key_nid(key)) {
    case NID_id_GostR3410_2001:
    case NID_id_GostR3410_2012_256:
        mechanism.mechanism = CKM_GOSTR3410;
        break;
    case NID_id_GostR3410_2012_512:
        mechanism.mechanism = ZV_P11_CKM_GOSTR3410_512;
        break;
    default:
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return 0;
    }
    const zv_eng_p11_session *sess = &self->rec->sess;
    if (!zv_eng_p11_sess_lock(sess))
        return 0;
    /* The room in sig, passed in and written back by the token. */
    CK_ULONG produced = sig_len;
    const int signed_ = zv_eng_p11_sess_sign_init(sess, &mechanism, key->rec->base.handle) &&
                        zv_eng_p11_sess_sign(sess, (CK_BYTE_PTR)digest, digest_len, sig, &produced);
    const int unlocked = zv_eng_p11_sess_unlock(sess);
    return signed_ && unlocked;
}

/* Steps 3 to 6 of a key agreement, the session locked by the caller: derive
 * a session secret key and wrap it into an object. Unlocks on every path. */
static zv_eng_p11_secret_key derive_locked(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key,
                                           CK_MECHANISM *mechanism, CK_ULONG key_type)
{
    const zv_eng_p11_session *sess = &self->rec->sess;
    zv_eng_p11_secret_key none = zv_eng_p11_secret_key_null();
    CK_OBJECT_CLASS secret_class = CKO_SECRET_KEY;
    CK_BBOOL on_token = CK_FALSE;
    /* CKA_TOKEN false makes the derived key a session object, not one kept on the token. Its key
       type is the caller's. */
    CK_ATTRIBUTE templ[] = {
        {CKA_CLASS, &secret_class, sizeof secret_class},
        {CKA_KEY_TYPE, &key_type, sizeof key_type},
        {CKA_TOKEN, &on_token, sizeof on_token},
    };
    CK_OBJECT_HANDLE derived = 0;
    /* A handle of 0 is treated as failure even when the call reports success. */
    if (!zv_eng_p11_sess_derive_key(sess, mechanism, key->rec->base.handle, templ, 3, &derived) || derived == 0) {
        zv_eng_p11_sess_unlock(sess);
        return none;
    }
    zv_eng_p11_secret_key secret = zv_eng_p11_secret_key_new(sess, derived);
    if (secret.rec == NULL) {
        /* If wrapping the handle fails, the derived object is destroyed so that it does not stay
           in the session. */
        zv_eng_p11_sess_destroy_object(sess, derived);
        zv_eng_p11_sess_unlock(sess);
        return none;
    }
    /* On a failed unlock, the derived object is destroyed and the wrapper released, and the empty
       secret key is returned. */
    if (!zv_eng_p11_sess_unlock(sess)) {
        zv_eng_p11_sess_destroy_object(sess, derived);
        zv_eng_p11_object object = ZV_ENG_P11_AS_OBJECT(secret);
        object.ops->release(&object);
        return none;
    }
    return secret;
}

/* The session, locked, for a key agreement with key; NULL when the key has
 * no handle or the lock fails. */
static const zv_eng_p11_session *lock_for_derive(const zv_eng_p11_dealer *self,
                                                 const zv_eng_p11_gost_key *key)
{
    if (!private_key_present(key))
        return NULL;
    const zv_eng_p11_session *sess = &self->rec->sess;
    /* On success the caller holds the lock. It must either unlock or pass the session on to
       derive_locked. */
    return zv_eng_p11_sess_lock(sess) ? sess : NULL;
}

/* Writes the low four bytes of value, least significant first, and drops the higher bits. Example:
   0x0102 gives 02 01 00 00. */
static void put_le32(unsigned char *p, uint64_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(value >> (8 * i));
}

zv_eng_p11_secret_key zv_eng_p11_dealer_derive_vko(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key,
                                                   const zv_eng_derive_input *input)
{
    zv_eng_p11_secret_key none = zv_eng_p11_secret_key_null();
    /* From here, each branch either reaches derive_locked, which unlocks, or unlocks the session
       itself. */
    const zv_eng_p11_session *sess = lock_for_derive(self, key);
    if (sess == NULL)
        return none;
    zv_eng_p11_secret_key secret = none;
    const int nid = zv_eng_p11_gost_key_nid(key);
    if (nid == NID_id_GostR3410_2001) {
        zv_p11_gostr3410_derive_params params = {CKD_NULL, (CK_BYTE_PTR)input->pub, input->pub_len,
                                                 (CK_BYTE_PTR)input->ukm, input->ukm_len};
        CK_MECHANISM mechanism = {CKM_GOSTR3410_DERIVE, &params, sizeof params};
        secret = derive_locked(self, key, &mechanism, CKK_GOST28147);
    } else if (nid == NID_id_GostR3410_2012_256 || nid == NID_id_GostR3410_2012_512) {
        /* The flat parameter layout is KDF (4 bytes LE), pub_len (4), pub, ukm_len (4), ukm. With
           a 64-byte pub and an 8-byte ukm, pub fills 8..71, ukm_len sits at 72 and the ukm fills
           76..83. */
        const size_t len = input->pub_len + input->ukm_len + ZV_P11_VKO12_PARAM_OVERHEAD;
        unsigned char *param = OPENSSL_malloc(len);
        if (param == NULL) {
            /* derive_locked is not reached here, so this path must unlock itself. */
            zv_eng_p11_sess_unlock(sess);
            return none;
        }
        put_le32(param, CKD_NULL);
        put_le32(param + 4, input->pub_len);
        memcpy(param + 8, input->pub, input->pub_len);
        put_le32(param + 8 + input->pub_len, input->ukm_len);
        memcpy(param + 12 + input->pub_len, input->ukm, input->ukm_len);
        CK_MECHANISM mechanism = {ZV_P11_CKM_GOSTR3410_12_DERIVE, param, len};
        secret = derive_locked(self, key, &mechanism, CKK_GOST28147);
        /* Freed only after derive_locked has returned, since the token call reads param. */
        OPENSSL_free(param);
    } else {
        /* secret is still the empty key here, so the function returns it. */
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        zv_eng_p11_sess_unlock(sess);
    }
    return secret;
}

zv_eng_p11_secret_key zv_eng_p11_dealer_derive_keg(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key,
                                                   const zv_eng_derive_input *input)
{
    zv_eng_p11_secret_key none = zv_eng_p11_secret_key_null();
    const zv_eng_p11_session *sess = lock_for_derive(self, key);
    if (sess == NULL)
        return none;
    const int nid = zv_eng_p11_gost_key_nid(key);
    /* KEG accepts only 2012 keys; the lock is dropped before returning. */
    if (nid != NID_id_GostR3410_2012_256 && nid != NID_id_GostR3410_2012_512) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        zv_eng_p11_sess_unlock(sess);
        return none;
    }
    /* The UKM goes in as shared data and the peer key as public data, with no KDF. */
    CK_ECDH1_DERIVE_PARAMS params = {CKD_NULL, input->ukm_len, (CK_BYTE_PTR)input->ukm, input->pub_len,
                                     (CK_BYTE_PTR)input->pub};
    CK_MECHANISM mechanism = {ZV_P11_CKM_KEG, &params, sizeof params};
    /* The result key type here is the KEG result type, not GOST 28147-89. */
    return derive_locked(self, key, &mechanism, ZV_P11_CKK_KEG_RESULT);
}
