/* Content-key wraps of the GOST key transports, run through the key
 * agreement of the own key's object: the RFC 4357 CryptoPro wrap under a VKO
 * KEK, and KExp15/KImp15 under KEG keys. */
#ifndef ZV_ENGINE_ORIG_GOST_PMETH_WRAPS_H
#define ZV_ENGINE_ORIG_GOST_PMETH_WRAPS_H

#include <stddef.h>

#include "engine/ec_key.h"

#ifdef __cplusplus
extern "C" {
#endif

/* sbox_nid: GOST 28147-89 parameter-set NID of the wrap. Writes enc_len
 * bytes of the encrypted key and mac_len bytes of its IMIT. 1 or 0. */
int zv_eng_encrypt_key_4357(const zv_eng_ec_key *object, int sbox_nid, const unsigned char *peer,
                            size_t peer_len, const unsigned char *ukm, size_t ukm_len,
                            const unsigned char *cek, size_t cek_len, unsigned char *mac_out,
                            size_t mac_len, unsigned char *enc_out, size_t enc_len);
/* mac is 4 bytes, enc_key 32; out_len must be 32. 1 or 0. */
int zv_eng_decrypt_key_4357(const zv_eng_ec_key *object, int sbox_nid, const unsigned char *peer,
                            size_t peer_len, const unsigned char *ukm, size_t ukm_len,
                            const unsigned char *mac, const unsigned char *enc_key,
                            unsigned char *out, size_t out_len);

/* alg: 32 (Magma) or 48 (Kuznyechik); ukm 32 bytes, the IV taken from its
 * byte 24. out NULL stores the export size in *out_len. 1 or 0. */
int zv_eng_encrypt_key_kexp15(const zv_eng_ec_key *object, int alg, const unsigned char *peer,
                              size_t peer_len, const unsigned char *ukm, size_t ukm_len,
                              const unsigned char *cek, size_t cek_len, unsigned char *out,
                              size_t *out_len);
int zv_eng_decrypt_key_kimp15(const zv_eng_ec_key *object, int alg, const unsigned char *peer,
                              size_t peer_len, const unsigned char *ukm, size_t ukm_len,
                              const unsigned char *exp, size_t exp_len, unsigned char *out,
                              size_t out_len);

#ifdef __cplusplus
}
#endif

#endif
