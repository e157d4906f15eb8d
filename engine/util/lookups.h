/* Translations from OpenSSL NIDs and cipher flags to the identifiers of the
 * software GOST library. */
#ifndef ZV_ENGINE_UTIL_LOOKUPS_H
#define ZV_ENGINE_UTIL_LOOKUPS_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Curve id of a GOST R 34.10 parameter-set NID; 43 (CryptoPro A) for any
 * other NID. */
int zv_eng_paramset_to_curve(int nid);

/* Key size in bits of a GOST R 34.10 parameter-set NID: 256 for the
 * 2001 and 2012-256 sets, 512 for the 2012-512 ones, 0 for any other NID. */
int zv_eng_paramset_key_bits(int nid);

/* Key size in bits of a GOST R 34.10 key type NID: 256 for 2001 and
 * 2012-256 keys, 512 for 2012-512 ones, 0 for any other NID. */
int zv_eng_key_type_bits(int nid);

/* Hash kind of a digest NID: 809 -> 0, 983 -> 2, anything else -> 1. */
int zv_eng_md_to_hash_kind(int nid);

/* GOST 28147-89 algorithm id of a cipher parameter-set NID: CryptoPro A..D
 * (824..827) -> 17..20, anything else -> 16 (the Z parameter set). */
int zv_eng_cipher_paramset_to_alg(unsigned nid);

/* Mode of the software library for EVP cipher flags; OFB maps to the
 * counter mode of GOST 28147-89 when counter is true. */
int zv_eng_cipher_mode(unsigned long flags, bool counter);

/* The TLSTREE masks C1, C2, C3 followed by a zero word: Magma's for
 * algorithm id 32, Kuznyechik's for any other. */
const uint64_t *zv_eng_tlstree_masks(int alg);

#ifdef __cplusplus
}
#endif

#endif
