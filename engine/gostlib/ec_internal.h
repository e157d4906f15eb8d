/* The key object and helpers shared by the key, signature and VKO files.
 * Internal to the library. */
#ifndef ZV_GOSTLIB_EC_INTERNAL_H
#define ZV_GOSTLIB_EC_INTERNAL_H

#include "engine/gostlib/curve.h"
#include "engine/gostlib/zv_crypt_ec.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_EC_FLAG_PRIVATE 1u
#define ZV_EC_FLAG_PUBLIC 2u

struct zv_crypt_ec_key {
    zv_crypt_ctx *ctx;
    uint32_t type;
    uint64_t d[ZV_BN_MAX_WORDS];
    uint64_t qx[ZV_BN_MAX_WORDS];
    uint64_t qy[ZV_BN_MAX_WORDS];
    uint32_t curve_id;
    const zv_crypt_curve *curve;
    uint32_t flags;     /* read and set atomically: Q may be filled in lazily */
    uint8_t spin;       /* guards the lazy computation of Q */
};

/* Makes sure Q is present, computing d x G once under the spin flag.
 * ZV_CRYPT_E_NOT_INITIALIZED without d, ZV_CRYPT_E_FATAL when it fails. */
zv_crypt_status zv_crypt_ec_ensure_public(zv_crypt_ec_key *k);

/* A random scalar in [2, q) from rng: byte length + 8 random bytes reduced
 * mod q, up to 32 draws. ZV_CRYPT_E_RNG on failure. */
zv_crypt_status zv_crypt_ec_random_scalar(int (*rng)(uint8_t *out, size_t len),
                                          const zv_crypt_curve *c, uint64_t *out);

/* e = digest as a little-endian number mod q, 1 when that is 0. */
void zv_crypt_ec_digest_scalar(uint64_t *e, const uint8_t *digest, const zv_crypt_curve *c);

#ifdef __cplusplus
}
#endif

#endif
