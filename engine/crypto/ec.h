/* GOST public keys between OpenSSL points and the engine's byte form:
 * x || y, each coordinate little-endian and half the length (64 bytes for
 * the 256-bit parameter sets, 128 for the 512-bit ones). */
#ifndef ZV_ENGINE_CRYPTO_EC_H
#define ZV_ENGINE_CRYPTO_EC_H

#include <stdbool.h>
#include <stddef.h>

#include <openssl/ec.h>

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The public key's bytes; buf NULL stores the size in *len. 1 or 0. */
int zv_eng_public_key_to_buf(const EC_KEY *key, unsigned char *buf, size_t *len);
/* Sets the EC_KEY's public point; a point off the curve is refused. */
int zv_eng_set_ossl_pub_key_from_buf(EC_KEY *key, const unsigned char *bytes, size_t len);
/* Sets the EC_KEY's public point from the library key's public key. */
int zv_eng_set_ossl_pub_key_from_crypt(EC_KEY *key, zv_crypt_ec_key *lib_key);
/* The library key's public bytes, or its private ones when private_part is
 * set, in a new buffer of *len bytes (free it with OPENSSL_clear_free);
 * NULL with the reason raised on failure. */
unsigned char *zv_eng_crypt_key_bytes(zv_crypt_ec_key *lib_key, bool private_part, size_t *len);

#ifdef __cplusplus
}
#endif

#endif
