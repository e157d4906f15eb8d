/* Construction of the engine's EVP_MDs: hash digests holding a digester and
 * MAC digests holding a library cipher context keyed as a MAC. */
#ifndef ZV_ENGINE_ORIG_GOST_MD_H
#define ZV_ENGINE_ORIG_GOST_MD_H

#include <stdint.h>

#include <openssl/evp.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A hash digest of nid; with_micalg adds the S/MIME micalg control (the
 * GOST R 34.11-2012 digests). NULL when a setter fails. */
EVP_MD *zv_eng_hash_md_new(int nid, int size, uint64_t block, int with_micalg);

/* A MAC digest for a NID of the MAC table (815, 976, 1192, 1017); NULL for
 * any other NID or when a setter fails. */
EVP_MD *zv_eng_mac_md_new(int nid);

#ifdef __cplusplus
}
#endif

#endif
