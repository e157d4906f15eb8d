/* The on-token GOST EC key: an engine EC key (engine/ec_key.h) whose private
 * key stays on the token. Signing and key agreement go to the token through
 * a dealer; verification is the base's software verification with the
 * public key read from the token. */
#ifndef ZV_ENGINE_HARD_EC_KEY_H
#define ZV_ENGINE_HARD_EC_KEY_H

#include "engine/ec_key.h"
#include "engine/hard/dealer.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zv_eng_hard_ec_key_rec {
    zv_eng_ec_key_rec base;
    zv_eng_p11_dealer dealer;
    zv_eng_p11_gost_private_key private_key; /* empty for a public-only key */
} zv_eng_hard_ec_key_rec;

typedef struct zv_eng_hard_ec_key_ops {
    zv_eng_ec_key_ops base; /* slots 0..5 */
    /* 6 */ zv_eng_ec_key_slot6 invalidate;
} zv_eng_hard_ec_key_ops;

const zv_eng_hard_ec_key_ops *zv_eng_hard_ec_key_get_ops(void);

/* Builds the key from the token objects and attaches it to key (which then
 * owns it); the empty object on failure, nothing left attached. */
zv_eng_ec_key zv_eng_hard_ec_key_new(EC_KEY *key, const zv_eng_p11_session *sess, CK_OBJECT_HANDLE private_key,
                                     CK_OBJECT_HANDLE public_key);

void zv_eng_hard_ec_key_release(zv_eng_ec_key *self);
/* sig NULL stores the signature size; needs the private key. */
int zv_eng_hard_ec_key_sign(const zv_eng_ec_key *self, const unsigned char *digest, size_t digest_len,
                            unsigned char *sig, size_t *sig_len);
int zv_eng_hard_ec_key_derive_vko(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                                  size_t out_len);
int zv_eng_hard_ec_key_derive_keg(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                                  size_t out_len);
/* The private key forgets its handle; the token object stays. */
int zv_eng_hard_ec_key_invalidate(const zv_eng_ec_key *self);

#ifdef __cplusplus
}
#endif

#endif
