/* Plain Kuznyechik: the unmasked key schedule and block encryption the
 * random generator runs on. It draws nothing from a generator, so the
 * generator can stand on it; the masked cipher contexts build on the same
 * tables. Internal to the library. */
#ifndef ZV_GOSTLIB_KUZNYECHIK_CORE_H
#define ZV_GOSTLIB_KUZNYECHIK_CORE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The ten round keys of a 32-byte key. */
void zv_crypt_kuz_expand_plain(const uint8_t *key, uint8_t round_keys[10][16]);
void zv_crypt_kuz_encrypt_plain(const uint8_t round_keys[10][16], const uint8_t *in, uint8_t *out);
/* Two blocks side by side. */
void zv_crypt_kuz_encrypt2_plain(const uint8_t round_keys[10][16], const uint8_t *in0, const uint8_t *in1,
                                 uint8_t *out0, uint8_t *out1);
/* Four consecutive blocks (64 bytes in, 64 out) side by side. */
void zv_crypt_kuz_encrypt4_plain(const uint8_t round_keys[10][16], const uint8_t *in, uint8_t *out);

#ifdef __cplusplus
}
#endif

#endif
