/* GOST R 34.10-2012 keys, signatures and VKO key agreement on the standard
 * GOST curves. Numbers cross this interface as little-endian byte strings of
 * the curve's byte length: a public key is x || y, a private key is d, a
 * signature is r || s, and a digest is read as a little-endian number. */
#ifndef ZV_GOSTLIB_ZV_CRYPT_EC_H
#define ZV_GOSTLIB_ZV_CRYPT_EC_H

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Curve ids: one per standard parameter set. */
#define ZV_CRYPT_CURVE_TC26_256_A 42u   /* id-tc26-gost-3410-12-256-paramSetA */
#define ZV_CRYPT_CURVE_CRYPTOPRO_A 43u  /* id-GostR3410-2001-CryptoPro-A-ParamSet */
#define ZV_CRYPT_CURVE_CRYPTOPRO_B 44u  /* id-GostR3410-2001-CryptoPro-B-ParamSet */
#define ZV_CRYPT_CURVE_CRYPTOPRO_C 45u  /* id-GostR3410-2001-CryptoPro-C-ParamSet */
#define ZV_CRYPT_CURVE_TC26_512_A 74u   /* id-tc26-gost-3410-12-512-paramSetA */
#define ZV_CRYPT_CURVE_TC26_512_B 75u   /* id-tc26-gost-3410-12-512-paramSetB */
#define ZV_CRYPT_CURVE_TC26_512_C 76u   /* id-tc26-gost-3410-12-512-paramSetC */

/* The only key type there is. */
#define ZV_CRYPT_EC_KEY_TYPE_GOST 1u

typedef struct zv_crypt_ec_key zv_crypt_ec_key;

/* A new key object without key material. */
zv_crypt_status zv_crypt_ec_key_new(zv_crypt_ctx *ctx, uint32_t type, uint32_t curve_id,
                                    zv_crypt_ec_key **out);
/* Wipes the private scalar and releases the object; null does nothing. */
void zv_crypt_ec_key_free(zv_crypt_ec_key *k);

/* Type and curve id of a key; 0 for null. */
uint32_t zv_crypt_ec_key_type(const zv_crypt_ec_key *k);
uint32_t zv_crypt_ec_key_curve(const zv_crypt_ec_key *k);

/* Byte sizes of a public key (x || y) and a private key; 0 for unknown ids. */
size_t zv_crypt_ec_public_size(uint32_t curve_id);
size_t zv_crypt_ec_private_size(uint32_t curve_id);

/* Loads a private key, a public key or both. With check set the public point
 * is validated, 0 < d < q is enforced, and a pair must match. */
zv_crypt_status zv_crypt_ec_key_set(zv_crypt_ec_key *k, const uint8_t *pub, size_t pub_len,
                                    const uint8_t *priv, size_t priv_len, int check);

/* x || y; computed from d on first use when only d is loaded. */
zv_crypt_status zv_crypt_ec_key_get_public(zv_crypt_ec_key *k, uint8_t *out, size_t *len);
zv_crypt_status zv_crypt_ec_key_get_private(const zv_crypt_ec_key *k, uint8_t *out, size_t *len);

/* A new random private key drawn from the context's rng2. */
zv_crypt_status zv_crypt_ec_generate(zv_crypt_ec_key *k);

/* digest_len must be the curve's byte length; the signature is r || s. */
zv_crypt_status zv_crypt_ec_sign(zv_crypt_ec_key *k, const uint8_t *digest, size_t digest_len,
                                 uint8_t *sig, size_t *sig_len);
/* ZV_CRYPT_OK when the signature is valid, ZV_CRYPT_E_INVALID_SIGNATURE when not. */
zv_crypt_status zv_crypt_ec_verify(zv_crypt_ec_key *k, const uint8_t *digest, size_t digest_len,
                                   const uint8_t *sig, size_t sig_len);

/* VKO key agreement: hash (hash_kind, a ZV_CRYPT_HASH_* kind) of the point
 * cofactor * UKM * d * Q_peer; ukm may be empty (UKM = 1). */
zv_crypt_status zv_crypt_ec_vko(uint32_t hash_kind, zv_crypt_ec_key *k, const uint8_t *peer_pub,
                                size_t peer_len, const uint8_t *ukm, size_t ukm_len, uint8_t *out,
                                size_t *out_len);

#ifdef __cplusplus
}
#endif

#endif
