/* The software GOST EC key: a zv_eng_ec_key whose library key also holds the
 * private key. Every software key of the engine is made with
 * zv_eng_soft_ec_key_create. */
#ifndef ZV_ENGINE_SOFT_EC_KEY_H
#define ZV_ENGINE_SOFT_EC_KEY_H

#include <openssl/bn.h>

#include "engine/ec_key.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zv_eng_soft_ec_key_ops {
    zv_eng_ec_key_ops base; /* slots 0..5 */
    /* 6 */ int (*generate)(const zv_eng_ec_key *self);
    /* 7 */ int (*set_pub_key)(const zv_eng_ec_key *self, const unsigned char *bytes, size_t len);
    /* 8 */ int (*set_priv_key)(const zv_eng_ec_key *self, const BIGNUM *d);
} zv_eng_soft_ec_key_ops;

const zv_eng_soft_ec_key_ops *zv_eng_soft_ec_key_get_ops(void);

/* The software table of object, or NULL (wrong_key raised) when it is not a
 * software key: the way to reach slots 6 to 8. */
const zv_eng_soft_ec_key_ops *zv_eng_soft_ec_key_ops_of(const zv_eng_ec_key *object);

/* A software object on key: allocates the record and initialises it; the
 * empty object on failure. */
zv_eng_ec_key zv_eng_soft_ec_key_new(EC_KEY *key, int nid, int paramset_nid);
/* A new EC_KEY with the engine's method, its group set and a software key
 * object attached, without key material; NULL on failure. */
EC_KEY *zv_eng_soft_ec_key_create(int nid, int paramset_nid);

void zv_eng_soft_ec_key_release(zv_eng_ec_key *self);
int zv_eng_soft_ec_key_sign(const zv_eng_ec_key *self, const unsigned char *tbs, size_t tbs_len,
                            unsigned char *sig, size_t *sig_len);
int zv_eng_soft_ec_key_derive_keg(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                                  size_t out_len);
int ec_key_derive_vko(const zv_eng_ec_key *self, const zv_eng_derive_input *input, unsigned char *out,
                      size_t out_len);
int zv_eng_soft_ec_key_generate(const zv_eng_ec_key *self);
int zv_eng_soft_ec_key_set_pub_key(const zv_eng_ec_key *self, const unsigned char *bytes, size_t len);
int zv_eng_soft_ec_key_set_priv_key(const zv_eng_ec_key *self, const BIGNUM *d);

#ifdef __cplusplus
}
#endif

#endif
