/* The dealer: single token operations (random bytes, digest, signature, VKO
 * and KEG key agreement) over one engine session, each under the session
 * lock for its whole sequence of PKCS#11 calls. Object model:
 * engine/engine_objects.h. */
#ifndef ZV_ENGINE_HARD_DEALER_H
#define ZV_ENGINE_HARD_DEALER_H

#include <stddef.h>

#include "engine/ec_key.h"
#include "engine/p11/object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zv_eng_p11_dealer zv_eng_p11_dealer;

typedef struct zv_eng_p11_dealer_rec {
    zv_eng_p11_session sess; /* holds a reference of its own */
} zv_eng_p11_dealer_rec;

typedef struct zv_eng_p11_dealer_ops {
    /* 0 */ void (*release)(zv_eng_p11_dealer *self);
    /* 1 */ zv_eng_p11_dealer (*dup)(const zv_eng_p11_dealer *self);
    /* 2 */ int (*generate_random)(const zv_eng_p11_dealer *self, unsigned char *buf, size_t len);
    /* 3 */ int (*sign)(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key, const unsigned char *digest,
                        size_t digest_len, unsigned char *sig, CK_ULONG sig_len);
    /* 4 */ zv_eng_p11_secret_key (*derive_keg)(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key,
                                                const zv_eng_derive_input *input);
    /* 5 */ zv_eng_p11_secret_key (*derive_vko)(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key,
                                                const zv_eng_derive_input *input);
    /* 6 */ int (*digest)(const zv_eng_p11_dealer *self, int nid, const unsigned char *data, size_t len,
                          unsigned char *out, CK_ULONG out_len);
} zv_eng_p11_dealer_ops;

struct zv_eng_p11_dealer {
    const zv_eng_p11_dealer_ops *ops;
    zv_eng_p11_dealer_rec *rec;
};

const zv_eng_p11_dealer_ops *zv_eng_p11_dealer_get_ops(void);
zv_eng_p11_dealer zv_eng_p11_dealer_null(void);
/* Takes a session reference of its own; the empty dealer on failure. */
zv_eng_p11_dealer zv_eng_p11_dealer_new(const zv_eng_p11_session *sess);
zv_eng_p11_dealer zv_eng_p11_dealer_dup(const zv_eng_p11_dealer *self);
void zv_eng_p11_dealer_release(zv_eng_p11_dealer *self);

int zv_eng_p11_dealer_generate_random(const zv_eng_p11_dealer *self, unsigned char *buf, size_t len);
/* Digest by NID (809 GOST R 34.11-94, 983 Streebog-512, others
 * Streebog-256) into out of out_len bytes; the produced length is not told. */
int zv_eng_p11_dealer_digest(const zv_eng_p11_dealer *self, int nid, const unsigned char *data, size_t len,
                             unsigned char *out, CK_ULONG out_len);
/* Signs a digest with the key (811, 979 or 980; else "wrong_key"). */
int zv_eng_p11_dealer_sign(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key, const unsigned char *digest,
                           size_t digest_len, unsigned char *sig, CK_ULONG sig_len);
/* A session secret key on the token holding the agreed value; the empty
 * secret key on failure. */
zv_eng_p11_secret_key zv_eng_p11_dealer_derive_vko(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key,
                                                   const zv_eng_derive_input *input);
zv_eng_p11_secret_key zv_eng_p11_dealer_derive_keg(const zv_eng_p11_dealer *self, const zv_eng_p11_gost_key *key,
                                                   const zv_eng_derive_input *input);

#ifdef __cplusplus
}
#endif

#endif
