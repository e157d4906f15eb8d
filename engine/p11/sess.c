/*
 * Wraps one PKCS#11 session of a module's function list as a reference-counted record, paired with
 * a shared ops table. sess_new allocates the record with one reference and either creates its own
 * mutex or copies caller-supplied mutex ops. up_ref and release change the count atomically, and
 * the release that reaches zero may close the session, frees an owned mutex and frees the record.
 * lock and unlock pick the mutex by owns_mutex. Every other slot calls the same-named C_ function
 * with the stored handle and turns its CK_RV into 1 or 0 through sess_result, which raises the
 * reason at the wrapper's own line.
 */
#include "engine/p11/sess.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/engine_errors.h"
#include "engine/engine_objects.h"

/* Assigns each slot of the table the same-named function of this file, following the slot numbers
   in sess.h; a slot added to the struct needs a line here as well. */
static void sess_fill(zv_eng_p11_sess_ops *t)
{
    /* Slots 0 to 3 manage the record's lifetime and its mutex; only these touch refs or the mutex. */
    t->release = zv_eng_p11_sess_release;
    t->up_ref = zv_eng_p11_sess_up_ref;
    t->lock = zv_eng_p11_sess_lock;
    t->unlock = zv_eng_p11_sess_unlock;
    /* From here on each slot is a plain forwarder: none of them locks, so the caller must already
       hold the lock around multi-step sequences. */
    t->get_session_info = zv_eng_p11_sess_get_session_info;
    t->get_operation_state = zv_eng_p11_sess_get_operation_state;
    t->set_operation_state = zv_eng_p11_sess_set_operation_state;
    t->login = zv_eng_p11_sess_login;
    t->logout = zv_eng_p11_sess_logout;
    t->create_object = zv_eng_p11_sess_create_object;
    t->copy_object = zv_eng_p11_sess_copy_object;
    t->destroy_object = zv_eng_p11_sess_destroy_object;
    t->get_object_size = zv_eng_p11_sess_get_object_size;
    t->get_attribute_value = zv_eng_p11_sess_get_attribute_value;
    t->set_attribute_value = zv_eng_p11_sess_set_attribute_value;
    t->find_objects_init = zv_eng_p11_sess_find_objects_init;
    t->find_objects = zv_eng_p11_sess_find_objects;
    t->find_objects_final = zv_eng_p11_sess_find_objects_final;
    t->encrypt_init = zv_eng_p11_sess_encrypt_init;
    t->encrypt = zv_eng_p11_sess_encrypt;
    t->encrypt_update = zv_eng_p11_sess_encrypt_update;
    t->encrypt_final = zv_eng_p11_sess_encrypt_final;
    t->decrypt_init = zv_eng_p11_sess_decrypt_init;
    t->decrypt = zv_eng_p11_sess_decrypt;
    t->decrypt_update = zv_eng_p11_sess_decrypt_update;
    t->decrypt_final = zv_eng_p11_sess_decrypt_final;
    t->digest_init = zv_eng_p11_sess_digest_init;
    t->digest = zv_eng_p11_sess_digest;
    t->digest_update = zv_eng_p11_sess_digest_update;
    t->digest_key = zv_eng_p11_sess_digest_key;
    t->digest_final = zv_eng_p11_sess_digest_final;
    t->sign_init = zv_eng_p11_sess_sign_init;
    t->sign = zv_eng_p11_sess_sign;
    t->sign_update = zv_eng_p11_sess_sign_update;
    t->sign_final = zv_eng_p11_sess_sign_final;
    t->sign_recover_init = zv_eng_p11_sess_sign_recover_init;
    t->sign_recover = zv_eng_p11_sess_sign_recover;
    t->verify_init = zv_eng_p11_sess_verify_init;
    t->verify = zv_eng_p11_sess_verify;
    t->verify_update = zv_eng_p11_sess_verify_update;
    t->verify_final = zv_eng_p11_sess_verify_final;
    t->verify_recover_init = zv_eng_p11_sess_verify_recover_init;
    t->verify_recover = zv_eng_p11_sess_verify_recover;
    t->digest_encrypt_update = zv_eng_p11_sess_digest_encrypt_update;
    t->decrypt_digest_update = zv_eng_p11_sess_decrypt_digest_update;
    t->sign_encrypt_update = zv_eng_p11_sess_sign_encrypt_update;
    t->decrypt_verify_update = zv_eng_p11_sess_decrypt_verify_update;
    t->generate_key = zv_eng_p11_sess_generate_key;
    t->generate_key_pair = zv_eng_p11_sess_generate_key_pair;
    t->wrap_key = zv_eng_p11_sess_wrap_key;
    t->unwrap_key = zv_eng_p11_sess_unwrap_key;
    t->derive_key = zv_eng_p11_sess_derive_key;
    t->seed_random = zv_eng_p11_sess_seed_random;
    t->generate_random = zv_eng_p11_sess_generate_random;
    t->get_function_status = zv_eng_p11_sess_get_function_status;
    t->cancel_function = zv_eng_p11_sess_cancel_function;
}

/* Defines zv_eng_p11_sess_get_ops over sess_fill; sess_null and sess_from_rec store whatever
   pointer it returns, and sess_new treats a NULL table as failure. */
ZV_ENG_TABLE_GETTER(zv_eng_p11_sess_get_ops, zv_eng_p11_sess_ops, sess_fill)

zv_eng_p11_session zv_eng_p11_sess_null(void)
{
    /* The empty session has the table set but rec NULL, so zv_eng_p11_sess_release returns at once
       for it, and sess_new can hand it back unchanged from any failure path. */
    zv_eng_p11_session empty = {zv_eng_p11_sess_get_ops(), NULL};
    return empty;
}

zv_eng_p11_session zv_eng_p11_sess_from_rec(zv_eng_p11_sess *rec)
{
    /* No reference is taken here: the returned session borrows the caller's record and its count,
       so releasing through it spends one of the caller's references. */
    zv_eng_p11_session sess = {zv_eng_p11_sess_get_ops(), rec};
    /* Without a table the record is dropped, giving a session with both fields NULL rather than a
       record that no slot can reach. */
    if (sess.ops == NULL)
        sess.rec = NULL;
    return sess;
}

zv_eng_p11_session zv_eng_p11_sess_new(CK_FUNCTION_LIST *list, CK_SESSION_HANDLE handle, bool close_on_release,
                                       const zv_eng_mutex_ops *mutex)
{
    /* Starting from the empty session lets each early return below hand back rec NULL; when the
       table itself is missing, ops is NULL too. */
    zv_eng_p11_session sess = zv_eng_p11_sess_null();
    if (sess.ops == NULL)
        return sess;
    /* The allocation is zeroed, so in the own-mutex branch caller_mutex is never assigned and
       stays all zero. */
    zv_eng_p11_sess *rec = OPENSSL_zalloc(sizeof *rec);
    if (rec == NULL)
        return sess;
    /* The first reference belongs to the caller, who ends it with zv_eng_p11_sess_release. */
    rec->refs = 1;
    rec->list = list;
    rec->handle = handle;
    rec->close_on_release = close_on_release;
    /* The caller's ops are copied by value, so the caller's struct may go away after this call,
       but whatever ctx points to is used by every later lock and unlock; owns_mutex false keeps
       release from freeing any of it. */
    if (mutex != NULL) {
        rec->caller_mutex = *mutex;
        rec->own_mutex = zv_eng_mtx_null();
        rec->owns_mutex = false;
    } else {
        /* With no ops given, the session creates its own mutex and releases it together with the
           record. */
        rec->own_mutex = zv_eng_mtx_new();
        /* A failed mutex leaves only rec allocated, so freeing it alone undoes the work before the
           empty session is returned. */
        if (rec->own_mutex.rec == NULL) {
            OPENSSL_free(rec);
            return sess;
        }
        rec->owns_mutex = true;
    }
    /* rec is attached only after every step has succeeded, so a caller never receives a half-built
       record. */
    sess.rec = rec;
    return sess;
}

void zv_eng_p11_sess_release(zv_eng_p11_session *self)
{
    /* A NULL pointer or an empty session is a no-op, so release may be called on the result of any
       failed constructor. */
    if (self == NULL || self->rec == NULL)
        return;
    zv_eng_p11_sess *rec = self->rec;
    /* The decrement is atomic with acquire-release ordering, and only the caller that takes the
       count to zero goes on to tear down. With refs at 2, one release leaves 1 and returns; the
       next reaches 0 and frees. */
    if (__atomic_sub_fetch(&rec->refs, 1, __ATOMIC_ACQ_REL) != 0)
        return;
    /* The C_CloseSession result is ignored, and the record is freed whatever the module answers;
       without close_on_release the module session stays open. */
    if (rec->close_on_release)
        (void)rec->list->C_CloseSession(rec->handle);
    /* Only a mutex this record created is released; the caller's mutex functions are never called
       here. */
    if (rec->owns_mutex)
        zv_eng_mtx_release(&rec->own_mutex);
    OPENSSL_free(rec);
}

int zv_eng_p11_sess_up_ref(const zv_eng_p11_session *self)
{
    /* Needs a non-empty session, since rec is dereferenced directly; the increment uses the same
       ordering as release, and the result is always 1. */
    __atomic_add_fetch(&self->rec->refs, 1, __ATOMIC_ACQ_REL);
    return 1;
}

int zv_eng_p11_sess_lock(const zv_eng_p11_session *self)
{
    const zv_eng_p11_sess *rec = self->rec;
    /* owns_mutex picks the mutex: the session's own through zv_eng_mtx_lock, otherwise the
       caller's lock function with its ctx. A nonzero result counts as success. */
    const int ok = rec->owns_mutex ? zv_eng_mtx_lock(&rec->own_mutex) : rec->caller_mutex.lock(rec->caller_mutex.ctx);
    if (!ok) {
        /* The failure is raised as an engine error before returning 0, so the caller has nothing
           to unlock and only checks the result. */
        ZV_ENG_RAISE(ZV_ENG_R_MUTEX_LOCK_FAILED);
        return 0;
    }
    return 1;
}

int zv_eng_p11_sess_unlock(const zv_eng_p11_session *self)
{
    const zv_eng_p11_sess *rec = self->rec;
    /* This must reach the same mutex that lock chose; owns_mutex is fixed at construction, so the
       pair always matches. */
    const int ok =
        rec->owns_mutex ? zv_eng_mtx_unlock(&rec->own_mutex) : rec->caller_mutex.unlock(rec->caller_mutex.ctx);
    if (!ok) {
        ZV_ENG_RAISE(ZV_ENG_R_MUTEX_UNLOCK_FAILED);
        return 0;
    }
    return 1;
}

/* 1 for CKR_OK; otherwise the code's reason, raised at the caller's line. */
static int sess_result(CK_RV rv, int line)
{
    /* CKR_OK is the only value counted as success; every other code yields 0. */
    if (rv == CKR_OK)
        return 1;
    /* The reason comes from zv_eng_ckr_to_reason. __FILE__ names this file, where every caller
       lives, and line is the caller's own __LINE__, so the error points at the wrapper that made
       the call. */
    ERR_XTENG_error(0, zv_eng_ckr_to_reason(rv), __FILE__, line);
    return 0;
}

int zv_eng_p11_sess_get_session_info(const zv_eng_p11_session *self, CK_SESSION_INFO_PTR info)
{
    /* Each wrapper passes the record's handle and its own __LINE__; the CK_RV itself is not
       returned, so callers can tell codes apart only by the raised reason. */
    return sess_result(self->rec->list->C_GetSessionInfo(self->rec->handle, info), __LINE__);
}

int zv_eng_p11_sess_get_operation_state(const zv_eng_p11_session *self, CK_BYTE_PTR state, CK_ULONG_PTR state_len)
{
    /* A NULL state is passed through, so the PKCS#11 length query works; a buffer that is too
       small comes back as 0, with the reason for CKR_BUFFER_TOO_SMALL raised. */
    return sess_result(self->rec->list->C_GetOperationState(self->rec->handle, state, state_len), __LINE__);
}

int zv_eng_p11_sess_set_operation_state(const zv_eng_p11_session *self, CK_BYTE_PTR state, CK_ULONG state_len, CK_OBJECT_HANDLE encryption_key, CK_OBJECT_HANDLE authentication_key)
{
    return sess_result(self->rec->list->C_SetOperationState(self->rec->handle, state, state_len, encryption_key, authentication_key), __LINE__);
}

int zv_eng_p11_sess_login(const zv_eng_p11_session *self, CK_USER_TYPE user_type, CK_UTF8CHAR_PTR pin, CK_ULONG pin_len)
{
    /* Any non-OK code, CKR_USER_ALREADY_LOGGED_IN included, gives 0 here; a caller that wants to
       accept it has to inspect the error queue. */
    return sess_result(self->rec->list->C_Login(self->rec->handle, user_type, pin, pin_len), __LINE__);
}

int zv_eng_p11_sess_logout(const zv_eng_p11_session *self)
{
    return sess_result(self->rec->list->C_Logout(self->rec->handle), __LINE__);
}

int zv_eng_p11_sess_create_object(const zv_eng_p11_session *self, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR object)
{
    return sess_result(self->rec->list->C_CreateObject(self->rec->handle, templ, count, object), __LINE__);
}

int zv_eng_p11_sess_copy_object(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR new_object)
{
    return sess_result(self->rec->list->C_CopyObject(self->rec->handle, object, templ, count, new_object), __LINE__);
}

int zv_eng_p11_sess_destroy_object(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object)
{
    return sess_result(self->rec->list->C_DestroyObject(self->rec->handle, object), __LINE__);
}

int zv_eng_p11_sess_get_object_size(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ULONG_PTR size)
{
    return sess_result(self->rec->list->C_GetObjectSize(self->rec->handle, object, size), __LINE__);
}

int zv_eng_p11_sess_get_attribute_value(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count)
{
    /* Under PKCS#11 a template entry with pValue NULL receives its length, so values are usually
       read in two calls under one lock hold; a code such as CKR_ATTRIBUTE_TYPE_INVALID still
       returns 0, even though the module may have filled other entries. */
    return sess_result(self->rec->list->C_GetAttributeValue(self->rec->handle, object, templ, count), __LINE__);
}

int zv_eng_p11_sess_set_attribute_value(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count)
{
    return sess_result(self->rec->list->C_SetAttributeValue(self->rec->handle, object, templ, count), __LINE__);
}

int zv_eng_p11_sess_find_objects_init(const zv_eng_p11_session *self, CK_ATTRIBUTE_PTR templ, CK_ULONG count)
{
    /* Starts a search that find_objects and find_objects_final continue; all three belong under
       one lock hold, since a session has a single active search. */
    return sess_result(self->rec->list->C_FindObjectsInit(self->rec->handle, templ, count), __LINE__);
}

int zv_eng_p11_sess_find_objects(const zv_eng_p11_session *self, CK_OBJECT_HANDLE_PTR objects, CK_ULONG max_count, CK_ULONG_PTR count)
{
    /* count receives how many handles were written, at most max_count; a count of 0 with a result
       of 1 means the search is exhausted. */
    return sess_result(self->rec->list->C_FindObjects(self->rec->handle, objects, max_count, count), __LINE__);
}

int zv_eng_p11_sess_find_objects_final(const zv_eng_p11_session *self)
{
    return sess_result(self->rec->list->C_FindObjectsFinal(self->rec->handle), __LINE__);
}

int zv_eng_p11_sess_encrypt_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key)
{
    /* An init and the calls that follow share the session's single active operation of its kind,
       so they must run under one lock hold; another thread's init in between would meet
       CKR_OPERATION_ACTIVE. */
    return sess_result(self->rec->list->C_EncryptInit(self->rec->handle, mechanism, key), __LINE__);
}

int zv_eng_p11_sess_encrypt(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    /* This is a single-part call: with out NULL, the module reports the needed length in out_len,
       per PKCS#11, and the operation stays active for the real call. */
    return sess_result(self->rec->list->C_Encrypt(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_encrypt_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_EncryptUpdate(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_encrypt_final(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_EncryptFinal(self->rec->handle, out, out_len), __LINE__);
}

int zv_eng_p11_sess_decrypt_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key)
{
    return sess_result(self->rec->list->C_DecryptInit(self->rec->handle, mechanism, key), __LINE__);
}

int zv_eng_p11_sess_decrypt(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_Decrypt(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_decrypt_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_DecryptUpdate(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_decrypt_final(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_DecryptFinal(self->rec->handle, out, out_len), __LINE__);
}

int zv_eng_p11_sess_digest_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism)
{
    return sess_result(self->rec->list->C_DigestInit(self->rec->handle, mechanism), __LINE__);
}

int zv_eng_p11_sess_digest(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_Digest(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_digest_update(const zv_eng_p11_session *self, CK_BYTE_PTR part, CK_ULONG part_len)
{
    return sess_result(self->rec->list->C_DigestUpdate(self->rec->handle, part, part_len), __LINE__);
}

int zv_eng_p11_sess_digest_key(const zv_eng_p11_session *self, CK_OBJECT_HANDLE key)
{
    return sess_result(self->rec->list->C_DigestKey(self->rec->handle, key), __LINE__);
}

int zv_eng_p11_sess_digest_final(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    /* Under PKCS#11, a buffer-too-small result leaves the operation active for a retry; other
       results end it. */
    return sess_result(self->rec->list->C_DigestFinal(self->rec->handle, out, out_len), __LINE__);
}

int zv_eng_p11_sess_sign_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key)
{
    return sess_result(self->rec->list->C_SignInit(self->rec->handle, mechanism, key), __LINE__);
}

int zv_eng_p11_sess_sign(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_Sign(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_sign_update(const zv_eng_p11_session *self, CK_BYTE_PTR part, CK_ULONG part_len)
{
    return sess_result(self->rec->list->C_SignUpdate(self->rec->handle, part, part_len), __LINE__);
}

int zv_eng_p11_sess_sign_final(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_SignFinal(self->rec->handle, out, out_len), __LINE__);
}

int zv_eng_p11_sess_sign_recover_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key)
{
    return sess_result(self->rec->list->C_SignRecoverInit(self->rec->handle, mechanism, key), __LINE__);
}

int zv_eng_p11_sess_sign_recover(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_SignRecover(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_verify_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key)
{
    return sess_result(self->rec->list->C_VerifyInit(self->rec->handle, mechanism, key), __LINE__);
}

int zv_eng_p11_sess_verify(const zv_eng_p11_session *self, CK_BYTE_PTR data, CK_ULONG data_len, CK_BYTE_PTR signature, CK_ULONG signature_len)
{
    /* CKR_SIGNATURE_INVALID comes back as 0 like any module failure, so a bad signature and a
       broken token differ only in the raised reason. */
    return sess_result(self->rec->list->C_Verify(self->rec->handle, data, data_len, signature, signature_len), __LINE__);
}

int zv_eng_p11_sess_verify_update(const zv_eng_p11_session *self, CK_BYTE_PTR part, CK_ULONG part_len)
{
    return sess_result(self->rec->list->C_VerifyUpdate(self->rec->handle, part, part_len), __LINE__);
}

int zv_eng_p11_sess_verify_final(const zv_eng_p11_session *self, CK_BYTE_PTR signature, CK_ULONG signature_len)
{
    return sess_result(self->rec->list->C_VerifyFinal(self->rec->handle, signature, signature_len), __LINE__);
}

int zv_eng_p11_sess_verify_recover_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key)
{
    return sess_result(self->rec->list->C_VerifyRecoverInit(self->rec->handle, mechanism, key), __LINE__);
}

int zv_eng_p11_sess_verify_recover(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_VerifyRecover(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_digest_encrypt_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    /* Dual-function updates need both operations already initialised on this session, each by its
       own init call, inside one lock hold. */
    return sess_result(self->rec->list->C_DigestEncryptUpdate(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_decrypt_digest_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_DecryptDigestUpdate(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_sign_encrypt_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_SignEncryptUpdate(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_decrypt_verify_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len)
{
    return sess_result(self->rec->list->C_DecryptVerifyUpdate(self->rec->handle, in, in_len, out, out_len), __LINE__);
}

int zv_eng_p11_sess_generate_key(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR key)
{
    return sess_result(self->rec->list->C_GenerateKey(self->rec->handle, mechanism, templ, count, key), __LINE__);
}

int zv_eng_p11_sess_generate_key_pair(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR public_templ, CK_ULONG public_count, CK_ATTRIBUTE_PTR private_templ, CK_ULONG private_count, CK_OBJECT_HANDLE_PTR public_key, CK_OBJECT_HANDLE_PTR private_key)
{
    /* A result of 1 means both handles now hold the new key pair's objects. */
    return sess_result(self->rec->list->C_GenerateKeyPair(self->rec->handle, mechanism, public_templ, public_count, private_templ, private_count, public_key, private_key), __LINE__);
}

int zv_eng_p11_sess_wrap_key(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE wrapping_key, CK_OBJECT_HANDLE key, CK_BYTE_PTR wrapped, CK_ULONG_PTR wrapped_len)
{
    return sess_result(self->rec->list->C_WrapKey(self->rec->handle, mechanism, wrapping_key, key, wrapped, wrapped_len), __LINE__);
}

int zv_eng_p11_sess_unwrap_key(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE unwrapping_key, CK_BYTE_PTR wrapped, CK_ULONG wrapped_len, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR key)
{
    return sess_result(self->rec->list->C_UnwrapKey(self->rec->handle, mechanism, unwrapping_key, wrapped, wrapped_len, templ, count, key), __LINE__);
}

int zv_eng_p11_sess_derive_key(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE base_key, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR key)
{
    return sess_result(self->rec->list->C_DeriveKey(self->rec->handle, mechanism, base_key, templ, count, key), __LINE__);
}

int zv_eng_p11_sess_seed_random(const zv_eng_p11_session *self, CK_BYTE_PTR seed, CK_ULONG seed_len)
{
    return sess_result(self->rec->list->C_SeedRandom(self->rec->handle, seed, seed_len), __LINE__);
}

int zv_eng_p11_sess_generate_random(const zv_eng_p11_session *self, CK_BYTE_PTR data, CK_ULONG data_len)
{
    /* Fills data_len bytes in place; no length query is involved, so data must already be that
       size. */
    return sess_result(self->rec->list->C_GenerateRandom(self->rec->handle, data, data_len), __LINE__);
}

int zv_eng_p11_sess_get_function_status(const zv_eng_p11_session *self)
{
    return sess_result(self->rec->list->C_GetFunctionStatus(self->rec->handle), __LINE__);
}

int zv_eng_p11_sess_cancel_function(const zv_eng_p11_session *self)
{
    return sess_result(self->rec->list->C_CancelFunction(self->rec->handle), __LINE__);
}
