/* The program interface of engine/engine_api.h. */
#include "engine/engine_api.h"

#include <openssl/engine.h>
#include <openssl/err.h>

#include "engine/engine_errors.h"
#include "engine/hard/ec_key.h"
#include "engine/p11/sess.h"

zv_eng_p11_sess *zv_eng_new_p11_sess(CK_FUNCTION_LIST *list, CK_SESSION_HANDLE handle, int closeOnRelease,
                                     const zv_eng_mutex_ops *mutex)
{
    /* The flag is narrowed to 0 or 1 before the session is built, and the caller gets only the
       record pointer of the new session object. */
    return zv_eng_p11_sess_new(list, handle, closeOnRelease != 0, mutex).rec;
}

void zv_eng_free_p11_sess(zv_eng_p11_sess *sess)
{
    zv_eng_p11_session object = zv_eng_p11_sess_from_rec(sess);
    zv_eng_p11_sess_release(&object);
}

int zv_eng_up_ref_p11_sess(zv_eng_p11_sess *sess)
{
    const zv_eng_p11_session object = zv_eng_p11_sess_from_rec(sess);
    /* A NULL record yields 0 without touching the session; lock and unlock below use the same
       guard. */
    return object.rec != NULL && zv_eng_p11_sess_up_ref(&object);
}

int zv_eng_lock_p11_sess(zv_eng_p11_sess *sess)
{
    const zv_eng_p11_session object = zv_eng_p11_sess_from_rec(sess);
    return object.rec != NULL && zv_eng_p11_sess_lock(&object);
}

int zv_eng_unlock_p11_sess(zv_eng_p11_sess *sess)
{
    const zv_eng_p11_session object = zv_eng_p11_sess_from_rec(sess);
    return object.rec != NULL && zv_eng_p11_sess_unlock(&object);
}

EVP_PKEY *zv_eng_new_p11_evp_pkey(zv_eng_p11_sess *sess, CK_OBJECT_HANDLE privateKey, CK_OBJECT_HANDLE publicKey)
{
    const zv_eng_p11_session session = zv_eng_p11_sess_from_rec(sess);
    if (session.rec == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_SESSION_NOT_SET);
        return NULL;
    }
    EC_KEY *ec = zv_eng_new_ec_key();
    if (ec == NULL)
        return NULL;
    /* On success hard is attached to ec, so from here on freeing ec also releases the token key
       object. On failure nothing is attached and ec is freed alone. */
    const zv_eng_ec_key hard = zv_eng_hard_ec_key_new(ec, &session, privateKey, publicKey);
    if (hard.rec == NULL) {
        EC_KEY_free(ec);
        return NULL;
    }
    const int nid = hard.rec->nid;
    /* The key's type must come from this engine, or OpenSSL would hand the
     * key to another implementation that knows nothing of the token. */
    ENGINE *provider = NULL;
    /* EVP_PKEY_asn1_find hands back a functional reference to the engine that registered nid, so
       every exit past this point must call ENGINE_finish on it. */
    const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(&provider, nid);
    if (ameth == NULL || provider == NULL || provider != zv_eng_get_engine()) {
        ZV_ENG_RAISE(ZV_ENG_R_ENGINE_NOT_DEFAULT);
        if (provider != NULL)
            ENGINE_finish(provider);
        EC_KEY_free(ec);
        return NULL;
    }
    EVP_PKEY *pkey = EVP_PKEY_new();
    /* EVP_PKEY_assign takes ownership of ec only on success. When it fails, or pkey could not be
       made, ec is still ours and is freed here. */
    if (pkey == NULL || !EVP_PKEY_assign(pkey, nid, ec)) {
        EVP_PKEY_free(pkey);
        ENGINE_finish(provider);
        EC_KEY_free(ec);
        return NULL;
    }
    ENGINE_finish(provider);
    return pkey;
}

int zv_eng_invalidate_p11_evp_pkey(EVP_PKEY *pkey)
{
    EC_KEY *ec = pkey != NULL ? EVP_PKEY_get0(pkey) : NULL;
    if (ec == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return 0;
    }
    const zv_eng_ec_key object = zv_eng_get0_ec_key(ec);
    /* An EC_KEY without an engine key object gives 0 with no error of its own. */
    if (object.rec == NULL)
        return 0;
    /* Slot 6 means something else on software keys: only on-token keys qualify. */
    const zv_eng_hard_ec_key_ops *hard_ops = zv_eng_hard_ec_key_get_ops();
    /* Identity is checked by pointer: a hard key's ops field points at the base member of the one
       hard ops table. */
    if (hard_ops == NULL || object.ops != &hard_ops->base) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return 0;
    }
    return hard_ops->invalidate(&object);
}
