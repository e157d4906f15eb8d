/*
 * Moves GOST public keys between OpenSSL EC_KEY points and the engine's byte form, and reads key
 * bytes out of the software library's key objects. The byte size comes from the group's curve NID,
 * and each coordinate takes half of it, little-endian. zv_eng_set_ossl_pub_key_from_crypt chains
 * the two directions. It asks the library key for its public bytes, then splits them into x and y
 * for OpenSSL.
 */
#include "engine/crypto/ec.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include "engine/engine_errors.h"
#include "engine/util/lookups.h"

/* Byte size of the public key form for a parameter-set NID; 0 unknown:
 * two coordinates of the key's size. */
static size_t public_size_of(int curve_nid)
{
    /* For example, a 256-bit parameter set gives 256 / 4 = 64 bytes, two 32-byte coordinates. */
    return (size_t)zv_eng_paramset_key_bits(curve_nid) / 4;
}

int zv_eng_public_key_to_buf(const EC_KEY *key, unsigned char *buf, size_t *len)
{
    if (key == NULL || len == NULL) {
        ZV_ENG_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    const EC_GROUP *group = EC_KEY_get0_group(key);
    if (group == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_NO_EC_GROUP);
        return 0;
    }
    const size_t size = public_size_of(EC_GROUP_get_curve_name(group));
    if (size == 0) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return 0;
    }
    /* A NULL buf only reports the needed length, before any point is read. */
    if (buf == NULL) {
        *len = size;
        return 1;
    }
    /* A larger buffer is accepted, but *len is then cut down to the size, even if a later step
       fails. */
    if (*len < size) {
        ZV_ENG_RAISE(ZV_ENG_R_BUFFER_TOO_SMALL);
        return 0;
    }
    *len = size;
    const EC_POINT *point = EC_KEY_get0_public_key(key);
    if (point == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_NO_PUBLIC_KEY);
        return 0;
    }
    int ok = 0;
    BIGNUM *x = BN_new();
    BIGNUM *y = BN_new();
    if (x == NULL || y == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        goto end;
    }
    if (!EC_POINT_get_affine_coordinates(group, point, x, y, NULL)) {
        ZV_ENG_RAISE(ERR_R_EC_LIB);
        goto end;
    }
    const int half = (int)(size / 2);
    /* BN_bn2lebinpad returns -1 when a coordinate does not fit in half the size, so an oversized
       coordinate fails here rather than writing past its half. */
    if (BN_bn2lebinpad(x, buf, half) != half || BN_bn2lebinpad(y, buf + half, half) != half) {
        ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
        goto end;
    }
    ok = 1;
end:
    BN_free(x);
    BN_free(y);
    return ok;
}

int zv_eng_set_ossl_pub_key_from_buf(EC_KEY *key, const unsigned char *bytes, size_t len)
{
    const EC_GROUP *group = EC_KEY_get0_group(key);
    if (group == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_NO_EC_GROUP);
        return 0;
    }
    int ok = 0;
    EC_POINT *point = NULL;
    /* The buffer is split into two equal halves, x first and then y, each read little-endian. */
    const int half = (int)(len / 2);
    BIGNUM *x = BN_lebin2bn(bytes, half, NULL);
    BIGNUM *y = BN_lebin2bn(bytes + half, half, NULL);
    if (x == NULL || y == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        goto end;
    }
    point = EC_POINT_new(group);
    if (point == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        goto end;
    }
    if (!EC_POINT_set_affine_coordinates(group, point, x, y, NULL)) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        goto end;
    }
    if (!EC_KEY_set_public_key(key, point)) {
        ZV_ENG_RAISE(ERR_R_EC_LIB);
        goto end;
    }
    ok = 1;
end:
    EC_POINT_free(point);
    BN_free(x);
    BN_free(y);
    return ok;
}

static zv_crypt_status get_key_bytes(zv_crypt_ec_key *lib_key, bool private_part,
                                     unsigned char *out, size_t *len)
{
    return private_part ? zv_crypt_ec_key_get_private(lib_key, out, len)
                        : zv_crypt_ec_key_get_public(lib_key, out, len);
}

unsigned char *zv_eng_crypt_key_bytes(zv_crypt_ec_key *lib_key, bool private_part, size_t *len)
{
    /* Two calls are made. The first, with a NULL buffer, learns the length, and the second fills a
       buffer of that length; n after the second call is what the caller gets. */
    size_t n = 0;
    zv_crypt_status status = get_key_bytes(lib_key, private_part, NULL, &n);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        return NULL;
    }
    unsigned char *buf = OPENSSL_malloc(n);
    if (buf == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return NULL;
    }
    status = get_key_bytes(lib_key, private_part, buf, &n);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        /* The buffer is wiped as well as freed, since it may hold private key bytes. */
        OPENSSL_clear_free(buf, n);
        return NULL;
    }
    *len = n;
    return buf;
}

int zv_eng_set_ossl_pub_key_from_crypt(EC_KEY *key, zv_crypt_ec_key *lib_key)
{
    size_t len = 0;
    unsigned char *buf = zv_eng_crypt_key_bytes(lib_key, false, &len);
    if (buf == NULL)
        return 0;
    const int ok = zv_eng_set_ossl_pub_key_from_buf(key, buf, len);
    /* Public bytes that OpenSSL rejects are also reported as an internal error, on top of the
       reason already raised. */
    if (!ok)
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
    OPENSSL_clear_free(buf, len);
    return ok;
}
