/*
 * Derives a shared key from our private scalar, a peer's public point and an optional UKM. After
 * argument, length and hash-to-curve checks, it validates the peer point, computes t = cofactor
 * UKM d mod q, multiplies the peer point by t, and hashes the encoded x and y coordinates into
 * out. With out NULL only the digest size is reported.
 */
#include "engine/gostlib/ec_internal.h"

#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/zv_crypt_hash.h"

#include <string.h>

zv_crypt_status zv_crypt_ec_vko(uint32_t hash_kind, zv_crypt_ec_key *k, const uint8_t *peer_pub,
                                size_t peer_len, const uint8_t *ukm, size_t ukm_len, uint8_t *out,
                                size_t *out_len)
{
    if (out_len == NULL || peer_pub == NULL || k == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (!(__atomic_load_n(&k->flags, __ATOMIC_ACQUIRE) & ZV_EC_FLAG_PRIVATE))
        return ZV_CRYPT_E_NOT_INITIALIZED;
    /* A NULL UKM is allowed only with zero length. */
    if (ukm == NULL && ukm_len != 0)
        return ZV_CRYPT_E_INVALID_ARGUMENT;

    const zv_crypt_curve *c = k->curve;
    const size_t n = c->words;
    /* The peer point is x then y, each c->bytes wide; the UKM may be at most one coordinate long. */
    if (peer_len != 2 * c->bytes || ukm_len > c->bytes)
        return ZV_CRYPT_E_INVALID_LENGTH;
    /* GOST R 34.11-94 goes with the 256-bit curves, Streebog-512 with the 512-bit ones. */
    int wide_curve = c->bytes == 64;
    if ((hash_kind == ZV_CRYPT_HASH_STREEBOG512 && !wide_curve) ||
        ((hash_kind == ZV_CRYPT_HASH_GOST94 || hash_kind == ZV_CRYPT_HASH_GOST94_TEST) && wide_curve))
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    if (hash_kind > ZV_CRYPT_HASH_GOST94_TEST)
        return ZV_CRYPT_E_BAD_ALG;

    size_t size = hash_kind == ZV_CRYPT_HASH_STREEBOG512 ? 64 : 32;
    /* *out_len gets the digest size before any check on out, so size queries and short buffers
       both learn it: 64 for Streebog-512, 32 otherwise. */
    size_t room = *out_len;
    *out_len = size;
    if (out == NULL)
        return ZV_CRYPT_OK;
    if (room < size)
        return ZV_CRYPT_E_INVALID_LENGTH;

    uint64_t m[ZV_BN_MAX_WORDS] = {0};
    /* An empty UKM counts as 1; a given UKM of all zero bytes is rejected below. */
    if (ukm_len == 0)
        m[0] = 1;
    else
        zv_crypt_bn_from_bytes(m, n, ukm, ukm_len);
    if (zv_crypt_bn_is_zero(m, n))
        return ZV_CRYPT_E_INVALID_ARGUMENT;

    uint64_t px[ZV_BN_MAX_WORDS] = {0}, py[ZV_BN_MAX_WORDS] = {0};
    zv_crypt_bn_from_bytes(px, n, peer_pub, c->bytes);
    zv_crypt_bn_from_bytes(py, n, peer_pub + c->bytes, c->bytes);
    if (!zv_crypt_point_valid(px, py, c))
        return ZV_CRYPT_E_INVALID_KEY;

    /* t = cofactor (UKM d mod q) mod q, by constant-time Montgomery products */
    uint64_t t[ZV_BN_MAX_WORDS] = {0}, cof[ZV_BN_MAX_WORDS] = {0}, u[ZV_BN_MAX_WORDS] = {0};
    uint64_t kx[ZV_BN_MAX_WORDS] = {0}, ky[ZV_BN_MAX_WORDS] = {0};
    uint8_t point[2 * 8 * ZV_BN_MAX_WORDS];
    zv_crypt_mont mq;
    zv_crypt_status st = ZV_CRYPT_OK;

    zv_crypt_mont_init(&mq, c->q, n);
    zv_crypt_mont_reduce(u, m, n, &mq);
    zv_crypt_mont_mod_mul(t, u, k->d, &mq);
    /* The cofactor goes in as a one-word scalar. */
    cof[0] = c->cofactor;
    zv_crypt_mont_mod_mul(t, t, cof, &mq);
    /* The product must land on the curve; otherwise out is left unwritten and the call fails. */
    if (!zv_crypt_point_mul(kx, ky, t, px, py, c) || !zv_crypt_point_on_curve(kx, ky, c)) {
        st = ZV_CRYPT_E_FATAL;
    } else {
        zv_crypt_bn_to_bytes(point, c->bytes, kx, n);
        zv_crypt_bn_to_bytes(point + c->bytes, c->bytes, ky, n);
        zv_crypt_hash_oneshot(hash_kind, point, 2 * c->bytes, out);
    }
    /* Runs on success and failure alike. */
    zv_crypt_wipe(m, sizeof(m));
    zv_crypt_wipe(t, sizeof(t));
    zv_crypt_wipe(u, sizeof(u));
    zv_crypt_wipe(kx, sizeof(kx));
    zv_crypt_wipe(ky, sizeof(ky));
    zv_crypt_wipe(point, sizeof(point));
    return st;
}
