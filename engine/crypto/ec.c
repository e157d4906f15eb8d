#include "engine/crypto/ec.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include "engine/engine_errors.h"

/* Byte size of the public key form for a parameter-set NID; 0 unknown. */
static size_t public_size_of(int curve_nid)
{
    switch (curve_nid) {
    case NID_id_GostR3410_2001_CryptoPro_A_ParamSet:
    case NID_id_GostR3410_2001_CryptoPro_B_ParamSet:
    case NID_id_GostR3410_2001_CryptoPro_C_ParamSet:
    case NID_id_GostR3410_2001_CryptoPro_XchA_ParamSet:
    case NID_id_GostR3410_2001_CryptoPro_XchB_ParamSet:
    case NID_id_tc26_gost_3410_2012_256_paramSetA:
    case NID_id_tc26_gost_3410_2012_256_paramSetB:
    case NID_id_tc26_gost_3410_2012_256_paramSetC:
    case NID_id_tc26_gost_3410_2012_256_paramSetD:
        return 64;
    case NID_id_tc26_gost_3410_2012_512_paramSetA:
    case NID_id_tc26_gost_3410_2012_512_paramSetB:
    case NID_id_tc26_gost_3410_2012_512_paramSetC:
        return 128;
    default:
        return 0;
    }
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
    if (buf == NULL) {
        *len = size;
        return 1;
    }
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

int zv_eng_set_ossl_pub_key_from_crypt(EC_KEY *key, zv_crypt_ec_key *lib_key)
{
    size_t len = 0;
    zv_crypt_status status = zv_crypt_ec_key_get_public(lib_key, NULL, &len);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
        return 0;
    }
    unsigned char *buf = OPENSSL_malloc(len);
    if (buf == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    int ok = 0;
    status = zv_crypt_ec_key_get_public(lib_key, buf, &len);
    if (status != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(status);
    } else if (!zv_eng_set_ossl_pub_key_from_buf(key, buf, len)) {
        ZV_ENG_RAISE(ERR_R_INTERNAL_ERROR);
    } else {
        ok = 1;
    }
    OPENSSL_free(buf);
    return ok;
}
