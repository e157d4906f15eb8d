/* Key derivation and key transport wraps of the software GOST library:
 * KDF_TREE / KDF_256 over HMAC-Streebog-256, the TLSTREE key schedule with
 * cached level keys, the GOST 28147-89 and CryptoPro key wraps with CryptoPro
 * KEK diversification, and KExp15 / KImp15. */
#ifndef ZV_GOSTLIB_ZV_CRYPT_KDF_H
#define ZV_GOSTLIB_ZV_CRYPT_KDF_H

#include "engine/gostlib/zv_crypt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Output of the GOST 28147-89 wraps, input of the unwraps. */
typedef struct zv_crypt_wrapped_key {
    uint8_t ukm[16];  /* first ukm_len bytes used */
    uint64_t ukm_len; /* 8 to 16 */
    uint8_t key[32];  /* the encrypted content key */
    uint8_t imit[4];  /* IMIT of the content key */
} zv_crypt_wrapped_key;

/* TLSTREE state; may be shared between threads (every call locks it). */
typedef struct zv_crypt_tlstree zv_crypt_tlstree;

/* Writes bytes offset .. offset + out_len - 1 of the KDF_TREE output of
 * total_len bytes. The label is used as given: callers join the standard's
 * label, a zero byte and the seed. r is the byte length of the counter (1..4). */
zv_crypt_status zv_crypt_kdf_tree(zv_crypt_ctx *ctx, const uint8_t *key, size_t key_len,
                                  const uint8_t *label, size_t label_len, unsigned int r,
                                  size_t total_len, size_t offset, size_t out_len,
                                  uint8_t *out);

/* KDF_GOSTR3411_2012_256: 32 bytes into out (out_len at least 32). */
zv_crypt_status zv_crypt_kdf_256(zv_crypt_ctx *ctx, const uint8_t *key, size_t key_len,
                                 const uint8_t *label, size_t label_len, uint8_t *out,
                                 size_t out_len);

/* Replaces the 32-byte key in place by KDF_256 (key, 26 BD B8 78 00 || ukm). */
zv_crypt_status zv_crypt_kek_2012(zv_crypt_ctx *ctx, uint8_t *key, size_t key_len,
                                  const uint8_t *ukm, size_t ukm_len);

zv_crypt_status zv_crypt_tlstree_new(zv_crypt_ctx *ctx, zv_crypt_tlstree **out);
zv_crypt_status zv_crypt_tlstree_copy(zv_crypt_tlstree *src, zv_crypt_tlstree **dst);
/* Does not wipe: call zv_crypt_tlstree_clear first. */
void zv_crypt_tlstree_free(zv_crypt_tlstree *t);
/* masks points to the three masks C1, C2, C3. */
zv_crypt_status zv_crypt_tlstree_set_key(zv_crypt_tlstree *t, const uint8_t *key,
                                         size_t key_len, const uint64_t *masks);
zv_crypt_status zv_crypt_tlstree_clear(zv_crypt_tlstree *t);
/* The 32-byte key of record sequence number seq. */
zv_crypt_status zv_crypt_tlstree_derive(zv_crypt_tlstree *t, uint64_t seq, uint8_t *out,
                                        size_t out_len);

/* alg: a GOST 28147-89 algorithm id (ZV_CRYPT_ALG_GOST89_Z .. _D). */
zv_crypt_status zv_crypt_gost89_wrap(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *kek,
                                     size_t kek_len, const uint8_t *cek, size_t cek_len,
                                     const uint8_t *ukm, size_t ukm_len,
                                     zv_crypt_wrapped_key *out);
/* A failed integrity check zeroes cek_out and returns ZV_CRYPT_E_INVALID_KEY. */
zv_crypt_status zv_crypt_gost89_unwrap(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *kek,
                                       size_t kek_len, const zv_crypt_wrapped_key *in,
                                       uint8_t *cek_out, size_t cek_out_len);

/* As the GOST 28147-89 wraps, under the KEK diversified with the 8-byte UKM. */
zv_crypt_status zv_crypt_cryptopro_wrap(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *kek,
                                        size_t kek_len, const uint8_t *cek, size_t cek_len,
                                        const uint8_t *ukm, size_t ukm_len,
                                        zv_crypt_wrapped_key *out);
zv_crypt_status zv_crypt_cryptopro_unwrap(zv_crypt_ctx *ctx, uint32_t alg,
                                          const uint8_t *kek, size_t kek_len,
                                          const zv_crypt_wrapped_key *in, uint8_t *cek_out,
                                          size_t cek_out_len);

/* Diversifies the 32-byte KEK in place with the 8-byte UKM. */
zv_crypt_status zv_crypt_cryptopro_diversify(zv_crypt_ctx *ctx, uint32_t alg, uint8_t *kek,
                                             size_t kek_len, const uint8_t *ukm,
                                             size_t ukm_len);

/* alg: ZV_CRYPT_ALG_MAGMA or ZV_CRYPT_ALG_KUZNYECHIK; iv is n/2 bytes. The
 * export is 32 + n bytes; out null stores that size in *out_len. */
zv_crypt_status zv_crypt_kexp15(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *k_mac,
                                size_t k_mac_len, const uint8_t *k_enc, size_t k_enc_len,
                                const uint8_t *key, size_t key_len, const uint8_t *iv,
                                size_t iv_len, uint8_t *out, size_t *out_len);
/* A wrong MAC returns ZV_CRYPT_E_INVALID_KEY and leaves key_out untouched. */
zv_crypt_status zv_crypt_kimp15(zv_crypt_ctx *ctx, uint32_t alg, const uint8_t *k_mac,
                                size_t k_mac_len, const uint8_t *k_enc, size_t k_enc_len,
                                const uint8_t *in, size_t in_len, const uint8_t *iv,
                                size_t iv_len, uint8_t *key_out, size_t key_out_len);

#ifdef __cplusplus
}
#endif

#endif
