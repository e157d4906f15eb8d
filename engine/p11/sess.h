/* The engine's PKCS#11 session object: one session of the program's module,
 * shared by reference count, with a mutex that brackets each sequence of
 * calls (init then operation, find init then find then final). Slots 4 on
 * are the module's session functions with the session handle filled in:
 * 1 on CKR_OK, else 0 with the return code's reason raised. They take no
 * lock: callers bracket their sequence with lock and unlock.
 * Object model: engine/engine_objects.h. */
#ifndef ZV_ENGINE_P11_SESS_H
#define ZV_ENGINE_P11_SESS_H

#include <stdbool.h>
#include <stdint.h>

#include "engine/engine_api.h"
#include "engine/util/mtx.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The data record; the program holds a bare pointer to it. */
struct zv_eng_p11_sess {
    /* Starts at 1 in sess_new; up_ref adds one and release takes one, freeing the record at zero.
       Both use __atomic builtins, so sharing across threads needs no lock for the count. */
    int32_t refs; /* changed only atomically */
    /* The module's function table. Every wrapper dispatches through it and release never frees it;
       the last release may still call C_CloseSession through it, so it must outlive each session
       made on it. */
    CK_FUNCTION_LIST *list;
    /* Passed as the first argument of every C_ call; the last release closes it only when
       close_on_release is set. */
    CK_SESSION_HANDLE handle;
    /* Created by zv_eng_mtx_new in sess_new and released with the record; holds an empty mutex
       from zv_eng_mtx_null when the caller's ops are used. */
    zv_eng_mtx own_mutex;          /* used when owns_mutex */
    /* A by-value copy of the caller's lock and unlock functions and their ctx; all zero when the
       session owns its mutex. */
    zv_eng_mutex_ops caller_mutex; /* used otherwise */
    /* Decides whether the release that drops refs to 0 calls C_CloseSession; the record is freed
       either way. */
    bool close_on_release;
    /* Set once in sess_new; lock, unlock and release read it to choose between own_mutex and
       caller_mutex. */
    bool owns_mutex;
};

/* A session is passed by value as a table pointer plus a record pointer; copying it shares the
   record without adding a reference, so only copies backed by up_ref may be released. */
typedef struct zv_eng_p11_session zv_eng_p11_session;

/* Slot order follows the numbers in the comments, and sess_fill assigns each slot; slots 4 to 55
   mirror the same-named C_ functions of the module's list. */
typedef struct zv_eng_p11_sess_ops {
    /* 0 */ void (*release)(zv_eng_p11_session *self);
    /* 1 */ int (*up_ref)(const zv_eng_p11_session *self);
    /* 2 */ int (*lock)(const zv_eng_p11_session *self);
    /* 3 */ int (*unlock)(const zv_eng_p11_session *self);
    /* 4 */ int (*get_session_info)(const zv_eng_p11_session *self, CK_SESSION_INFO_PTR info);
    /* 5 */ int (*get_operation_state)(const zv_eng_p11_session *self, CK_BYTE_PTR state, CK_ULONG_PTR state_len);
    /* 6 */ int (*set_operation_state)(const zv_eng_p11_session *self, CK_BYTE_PTR state, CK_ULONG state_len, CK_OBJECT_HANDLE encryption_key, CK_OBJECT_HANDLE authentication_key);
    /* 7 */ int (*login)(const zv_eng_p11_session *self, CK_USER_TYPE user_type, CK_UTF8CHAR_PTR pin, CK_ULONG pin_len);
    /* 8 */ int (*logout)(const zv_eng_p11_session *self);
    /* 9 */ int (*create_object)(const zv_eng_p11_session *self, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR object);
    /* 10 */ int (*copy_object)(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR new_object);
    /* 11 */ int (*destroy_object)(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object);
    /* 12 */ int (*get_object_size)(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ULONG_PTR size);
    /* 13 */ int (*get_attribute_value)(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count);
    /* 14 */ int (*set_attribute_value)(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count);
    /* 15 */ int (*find_objects_init)(const zv_eng_p11_session *self, CK_ATTRIBUTE_PTR templ, CK_ULONG count);
    /* 16 */ int (*find_objects)(const zv_eng_p11_session *self, CK_OBJECT_HANDLE_PTR objects, CK_ULONG max_count, CK_ULONG_PTR count);
    /* 17 */ int (*find_objects_final)(const zv_eng_p11_session *self);
    /* 18 */ int (*encrypt_init)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
    /* 19 */ int (*encrypt)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 20 */ int (*encrypt_update)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 21 */ int (*encrypt_final)(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 22 */ int (*decrypt_init)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
    /* 23 */ int (*decrypt)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 24 */ int (*decrypt_update)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 25 */ int (*decrypt_final)(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 26 */ int (*digest_init)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism);
    /* 27 */ int (*digest)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 28 */ int (*digest_update)(const zv_eng_p11_session *self, CK_BYTE_PTR part, CK_ULONG part_len);
    /* 29 */ int (*digest_key)(const zv_eng_p11_session *self, CK_OBJECT_HANDLE key);
    /* 30 */ int (*digest_final)(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 31 */ int (*sign_init)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
    /* 32 */ int (*sign)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 33 */ int (*sign_update)(const zv_eng_p11_session *self, CK_BYTE_PTR part, CK_ULONG part_len);
    /* 34 */ int (*sign_final)(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 35 */ int (*sign_recover_init)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
    /* 36 */ int (*sign_recover)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 37 */ int (*verify_init)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
    /* 38 */ int (*verify)(const zv_eng_p11_session *self, CK_BYTE_PTR data, CK_ULONG data_len, CK_BYTE_PTR signature, CK_ULONG signature_len);
    /* 39 */ int (*verify_update)(const zv_eng_p11_session *self, CK_BYTE_PTR part, CK_ULONG part_len);
    /* 40 */ int (*verify_final)(const zv_eng_p11_session *self, CK_BYTE_PTR signature, CK_ULONG signature_len);
    /* 41 */ int (*verify_recover_init)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
    /* 42 */ int (*verify_recover)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 43 */ int (*digest_encrypt_update)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 44 */ int (*decrypt_digest_update)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 45 */ int (*sign_encrypt_update)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 46 */ int (*decrypt_verify_update)(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
    /* 47 */ int (*generate_key)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR key);
    /* 48 */ int (*generate_key_pair)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR public_templ, CK_ULONG public_count, CK_ATTRIBUTE_PTR private_templ, CK_ULONG private_count, CK_OBJECT_HANDLE_PTR public_key, CK_OBJECT_HANDLE_PTR private_key);
    /* 49 */ int (*wrap_key)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE wrapping_key, CK_OBJECT_HANDLE key, CK_BYTE_PTR wrapped, CK_ULONG_PTR wrapped_len);
    /* 50 */ int (*unwrap_key)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE unwrapping_key, CK_BYTE_PTR wrapped, CK_ULONG wrapped_len, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR key);
    /* 51 */ int (*derive_key)(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE base_key, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR key);
    /* 52 */ int (*seed_random)(const zv_eng_p11_session *self, CK_BYTE_PTR seed, CK_ULONG seed_len);
    /* 53 */ int (*generate_random)(const zv_eng_p11_session *self, CK_BYTE_PTR data, CK_ULONG data_len);
    /* 54 */ int (*get_function_status)(const zv_eng_p11_session *self);
    /* 55 */ int (*cancel_function)(const zv_eng_p11_session *self);
} zv_eng_p11_sess_ops;

/* ops is the shared table from zv_eng_p11_sess_get_ops; rec NULL marks the empty session. */
struct zv_eng_p11_session {
    const zv_eng_p11_sess_ops *ops;
    zv_eng_p11_sess *rec;
};

/* One table for all sessions, built by sess_fill; sess_new returns an empty session when it is
   NULL. */
const zv_eng_p11_sess_ops *zv_eng_p11_sess_get_ops(void);

/* Reference count 1. With mutex NULL the session makes its own lock; given
 * ops are copied and never released. The empty session on failure. */
zv_eng_p11_session zv_eng_p11_sess_new(CK_FUNCTION_LIST *list, CK_SESSION_HANDLE handle, bool close_on_release,
                                       const zv_eng_mutex_ops *mutex);
/* Gives rec NULL with the table set; release does nothing for it, while lock, unlock and the
   wrappers read rec and need a real record. */
zv_eng_p11_session zv_eng_p11_sess_null(void);
/* The object of a record the program holds; the empty one for NULL. */
zv_eng_p11_session zv_eng_p11_sess_from_rec(zv_eng_p11_sess *rec);

/* Drops one reference; the last closes the PKCS#11 session when asked to
 * and frees the record. Nothing for an empty session. */
void zv_eng_p11_sess_release(zv_eng_p11_session *self);
/* Pair each call with one release. */
int zv_eng_p11_sess_up_ref(const zv_eng_p11_session *self);
/* "mutex_lock_failed" / "mutex_unlock_failed" and 0 when the mutex fails. */
int zv_eng_p11_sess_lock(const zv_eng_p11_session *self);
/* Call once after each successful lock, even when the bracketed sequence failed, or the mutex
   stays held. */
int zv_eng_p11_sess_unlock(const zv_eng_p11_session *self);

/* Fills info from C_GetSessionInfo, whose state and flags show, among other things, whether a user
   is logged in. */
int zv_eng_p11_sess_get_session_info(const zv_eng_p11_session *self, CK_SESSION_INFO_PTR info);
/* With state NULL, state_len receives the size needed, per PKCS#11. */
int zv_eng_p11_sess_get_operation_state(const zv_eng_p11_session *self, CK_BYTE_PTR state, CK_ULONG_PTR state_len);
/* encryption_key and authentication_key are the handles the saved state needs, or
   CK_INVALID_HANDLE when it needs none. */
int zv_eng_p11_sess_set_operation_state(const zv_eng_p11_session *self, CK_BYTE_PTR state, CK_ULONG state_len, CK_OBJECT_HANDLE encryption_key, CK_OBJECT_HANDLE authentication_key);
/* pin is not NUL-terminated; pin_len gives its length in bytes. */
int zv_eng_p11_sess_login(const zv_eng_p11_session *self, CK_USER_TYPE user_type, CK_UTF8CHAR_PTR pin, CK_ULONG pin_len);
/* Under PKCS#11, logout ends the login for every session the application has with the token, not
   only this one. */
int zv_eng_p11_sess_logout(const zv_eng_p11_session *self);
/* On 1, object holds the new object's handle. */
int zv_eng_p11_sess_create_object(const zv_eng_p11_session *self, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR object);
/* templ overrides attributes of the copy, and new_object receives the copy's handle. */
int zv_eng_p11_sess_copy_object(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR new_object);
/* Removes the object from the token; the handle must not be used after a result of 1. */
int zv_eng_p11_sess_destroy_object(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object);
int zv_eng_p11_sess_get_object_size(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ULONG_PTR size);
/* Entries with pValue NULL get their lengths, so values are read in two calls under one lock hold. */
int zv_eng_p11_sess_get_attribute_value(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count);
int zv_eng_p11_sess_set_attribute_value(const zv_eng_p11_session *self, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR templ, CK_ULONG count);
/* Begins a search that only find_objects_final ends; another init before then fails in the module
   with CKR_OPERATION_ACTIVE. */
int zv_eng_p11_sess_find_objects_init(const zv_eng_p11_session *self, CK_ATTRIBUTE_PTR templ, CK_ULONG count);
int zv_eng_p11_sess_find_objects(const zv_eng_p11_session *self, CK_OBJECT_HANDLE_PTR objects, CK_ULONG max_count, CK_ULONG_PTR count);
int zv_eng_p11_sess_find_objects_final(const zv_eng_p11_session *self);
/* Each init starts the session's one active operation of its kind, which the matching single-part
   or final call ends. */
int zv_eng_p11_sess_encrypt_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
int zv_eng_p11_sess_encrypt(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_encrypt_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_encrypt_final(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_decrypt_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
int zv_eng_p11_sess_decrypt(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_decrypt_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_decrypt_final(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
/* Digest init takes no key; digest_key adds a key's value to a running digest. */
int zv_eng_p11_sess_digest_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism);
int zv_eng_p11_sess_digest(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_digest_update(const zv_eng_p11_session *self, CK_BYTE_PTR part, CK_ULONG part_len);
int zv_eng_p11_sess_digest_key(const zv_eng_p11_session *self, CK_OBJECT_HANDLE key);
int zv_eng_p11_sess_digest_final(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_sign_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
/* With out NULL, out_len receives the signature length. */
int zv_eng_p11_sess_sign(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_sign_update(const zv_eng_p11_session *self, CK_BYTE_PTR part, CK_ULONG part_len);
int zv_eng_p11_sess_sign_final(const zv_eng_p11_session *self, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_sign_recover_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
int zv_eng_p11_sess_sign_recover(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_verify_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
/* A single-part verify: data and signature are both inputs, so nothing is written back. */
int zv_eng_p11_sess_verify(const zv_eng_p11_session *self, CK_BYTE_PTR data, CK_ULONG data_len, CK_BYTE_PTR signature, CK_ULONG signature_len);
int zv_eng_p11_sess_verify_update(const zv_eng_p11_session *self, CK_BYTE_PTR part, CK_ULONG part_len);
int zv_eng_p11_sess_verify_final(const zv_eng_p11_session *self, CK_BYTE_PTR signature, CK_ULONG signature_len);
/* The data is recovered from the signature in the verify_recover call that follows. */
int zv_eng_p11_sess_verify_recover_init(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key);
int zv_eng_p11_sess_verify_recover(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
/* The four dual-function updates feed one buffer to two active operations at once. */
int zv_eng_p11_sess_digest_encrypt_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_decrypt_digest_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_sign_encrypt_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
int zv_eng_p11_sess_decrypt_verify_update(const zv_eng_p11_session *self, CK_BYTE_PTR in, CK_ULONG in_len, CK_BYTE_PTR out, CK_ULONG_PTR out_len);
/* On 1, key holds the generated object's handle; templ sets its attributes. */
int zv_eng_p11_sess_generate_key(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR key);
/* Writes the public and private handles together, from one mechanism and two templates. */
int zv_eng_p11_sess_generate_key_pair(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_ATTRIBUTE_PTR public_templ, CK_ULONG public_count, CK_ATTRIBUTE_PTR private_templ, CK_ULONG private_count, CK_OBJECT_HANDLE_PTR public_key, CK_OBJECT_HANDLE_PTR private_key);
/* With wrapped NULL, wrapped_len receives the size needed. */
int zv_eng_p11_sess_wrap_key(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE wrapping_key, CK_OBJECT_HANDLE key, CK_BYTE_PTR wrapped, CK_ULONG_PTR wrapped_len);
/* templ gives the attributes of the unwrapped key, whose handle lands in key. */
int zv_eng_p11_sess_unwrap_key(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE unwrapping_key, CK_BYTE_PTR wrapped, CK_ULONG wrapped_len, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR key);
/* Creates a new key from base_key by mechanism; key receives its handle. */
int zv_eng_p11_sess_derive_key(const zv_eng_p11_session *self, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE base_key, CK_ATTRIBUTE_PTR templ, CK_ULONG count, CK_OBJECT_HANDLE_PTR key);
int zv_eng_p11_sess_seed_random(const zv_eng_p11_session *self, CK_BYTE_PTR seed, CK_ULONG seed_len);
/* data receives data_len random bytes from the token. */
int zv_eng_p11_sess_generate_random(const zv_eng_p11_session *self, CK_BYTE_PTR data, CK_ULONG data_len);
/* Modules following PKCS#11 v2 answer this and cancel_function with CKR_FUNCTION_NOT_PARALLEL, so
   both report 0 with that reason raised. */
int zv_eng_p11_sess_get_function_status(const zv_eng_p11_session *self);
int zv_eng_p11_sess_cancel_function(const zv_eng_p11_session *self);

#ifdef __cplusplus
}
#endif

#endif
