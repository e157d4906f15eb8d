/* Random bytes from a token: one dealer at a time, swapped and used under
 * the method's mutex so a token change never races a draw. */
#include "engine/rand.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include "engine/engine_errors.h"
#include "engine/hard/dealer.h"
#include "engine/util/mtx.h"

/* zv_eng_rand_init must run before rand_bytes or zv_eng_rand_set_token, because both lock this
   mutex. */
static zv_eng_mtx rand_mtx = {NULL, NULL};
static zv_eng_p11_dealer rand_dealer = {NULL, NULL};

static int rand_lock(void)
{
    if (!zv_eng_mtx_lock(&rand_mtx)) {
        ZV_ENG_RAISE(ZV_ENG_R_MUTEX_LOCK_FAILED);
        return 0;
    }
    return 1;
}

static int rand_unlock(void)
{
    if (!zv_eng_mtx_unlock(&rand_mtx)) {
        ZV_ENG_RAISE(ZV_ENG_R_MUTEX_UNLOCK_FAILED);
        return 0;
    }
    return 1;
}

static int rand_bytes(unsigned char *buf, int num)
{
    /* Negative counts are refused before locking, so the later cast to size_t is lossless. */
    if (num < 0) {
        ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
        return 0;
    }
    if (!rand_lock())
        return 0;
    /* Nothing can be drawn until zv_eng_rand_set_token has installed a dealer; every failure path
       unlocks before returning. */
    if (rand_dealer.rec == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_SESSION_NOT_SET);
        rand_unlock();
        return 0;
    }
    if (!zv_eng_p11_dealer_generate_random(&rand_dealer, buf, (size_t)num)) {
        rand_unlock();
        return 0;
    }
    /* A failed unlock turns a successful draw into 0. */
    return rand_unlock();
}

static const RAND_METHOD zv_eng_rand_method = {
    NULL,       /* seed */
    rand_bytes, /* bytes */
    NULL,       /* cleanup */
    NULL,       /* add */
    NULL,       /* pseudorand */
    NULL,       /* status */
};

int zv_eng_rand_init(void)
{
    rand_mtx = zv_eng_mtx_new();
    if (rand_mtx.rec == NULL)
        return 0;
    rand_dealer = zv_eng_p11_dealer_null();
    return 1;
}

int zv_eng_rand_reset(void)
{
    zv_eng_p11_dealer_release(&rand_dealer);
    rand_dealer = zv_eng_p11_dealer_null();
    zv_eng_mtx_release(&rand_mtx);
    rand_mtx = zv_eng_mtx_null();
    return 1;
}

int zv_eng_rand_enable(ENGINE *e, bool on)
{
    /* Passing a NULL method removes the engine's method. */
    return ENGINE_set_RAND(e, on ? &zv_eng_rand_method : NULL);
}

int zv_eng_rand_set_token(zv_eng_p11_session *session)
{
    if (!rand_lock())
        return 0;
    /* The dealer is built while the lock is held, so a concurrent draw sees either the old dealer
       or the new one, never a released one. */
    zv_eng_p11_dealer dealer = zv_eng_p11_dealer_new(session);
    if (dealer.rec == NULL) {
        rand_unlock();
        return 0;
    }
    /* The caller's session is released and nulled only on success; the previous dealer is released
       last. */
    zv_eng_p11_sess_release(session);
    *session = zv_eng_p11_sess_null();
    zv_eng_p11_dealer_release(&rand_dealer);
    rand_dealer = dealer;
    return rand_unlock();
}
