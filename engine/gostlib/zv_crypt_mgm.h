/* MGM authenticated encryption: mode ZV_CRYPT_MODE_MGM of the cipher context.
 * Set-up goes through zv_crypt_cipher_encrypt_init / _decrypt_init (iv = the
 * n-byte nonce, aad given once there), data through the cipher's data calls;
 * these two finals produce or check the tag. */
#ifndef ZV_GOSTLIB_ZV_CRYPT_MGM_H
#define ZV_GOSTLIB_ZV_CRYPT_MGM_H

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

struct zv_crypt_cipher;

/* Writes the first *tag_len bytes of the tag (tag null: *tag_len = n). For a
 * context in another mode tag and tag_len must both be null (a plain final). */
zv_crypt_status zv_crypt_cipher_aead_encrypt_final(struct zv_crypt_cipher *c,
                                                   uint8_t *tag, size_t *tag_len);

/* Compares the tag with the first tag_len bytes given; a difference returns
 * ZV_CRYPT_E_INVALID_SIGNATURE, and the plaintext already handed out must be
 * discarded. The context is wiped in both outcomes. */
zv_crypt_status zv_crypt_cipher_aead_decrypt_final(struct zv_crypt_cipher *c,
                                                   const uint8_t *tag, size_t tag_len);

#ifdef __cplusplus
}
#endif

#endif
