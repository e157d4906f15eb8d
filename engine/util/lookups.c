/*
 * Maps OpenSSL NIDs and EVP cipher flags to the software GOST library's curve, hash, algorithm and
 * mode identifiers, and hands out its TLSTREE mask tables. Each function is a pure lookup with a
 * fallback for NIDs it does not list: the curve and the cipher parameter set fall back to a
 * default set, the bit sizes to 0, the hash kind to Streebog-256 and the mode to CFB.
 */
#include "engine/util/lookups.h"

#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include "engine/gostlib/zv_crypt.h"

/* Several NIDs share one curve: the XchB exchange set and the tc26 256 set D give CryptoPro C's
   curve, and the tc26 256 set C gives CryptoPro B's. */
int zv_eng_paramset_to_curve(int nid)
{
    switch (nid) {
    case NID_id_GostR3410_2001_CryptoPro_B_ParamSet:
    case NID_id_tc26_gost_3410_2012_256_paramSetC:
        return ZV_CRYPT_CURVE_CRYPTOPRO_B;
    case NID_id_GostR3410_2001_CryptoPro_C_ParamSet:
    case NID_id_GostR3410_2001_CryptoPro_XchB_ParamSet:
    case NID_id_tc26_gost_3410_2012_256_paramSetD:
        return ZV_CRYPT_CURVE_CRYPTOPRO_C;
    case NID_id_tc26_gost_3410_2012_256_paramSetA:
        return ZV_CRYPT_CURVE_TC26_256_A;
    case NID_id_tc26_gost_3410_2012_512_paramSetA:
        return ZV_CRYPT_CURVE_TC26_512_A;
    case NID_id_tc26_gost_3410_2012_512_paramSetB:
        return ZV_CRYPT_CURVE_TC26_512_B;
    case NID_id_tc26_gost_3410_2012_512_paramSetC:
        return ZV_CRYPT_CURVE_TC26_512_C;
    default: /* CryptoPro A, XchA, tc26-256-B and anything unknown */
        return ZV_CRYPT_CURVE_CRYPTOPRO_A;
    }
}

/* Only the size of the set matters here, so every 2001 set and every 2012-256 set reports 256. */
int zv_eng_paramset_key_bits(int nid)
{
    switch (nid) {
    case NID_id_GostR3410_2001_CryptoPro_A_ParamSet:
    case NID_id_GostR3410_2001_CryptoPro_B_ParamSet:
    case NID_id_GostR3410_2001_CryptoPro_C_ParamSet:
    case NID_id_GostR3410_2001_CryptoPro_XchA_ParamSet:
    case NID_id_GostR3410_2001_CryptoPro_XchB_ParamSet:
    case NID_id_tc26_gost_3410_2012_256_paramSetA:
    case NID_id_tc26_gost_3410_2012_256_paramSetB:
    case NID_id_tc26_gost_3410_2012_256_paramSetC:
    case NID_id_tc26_gost_3410_2012_256_paramSetD:
        return 256;
    case NID_id_tc26_gost_3410_2012_512_paramSetA:
    case NID_id_tc26_gost_3410_2012_512_paramSetB:
    case NID_id_tc26_gost_3410_2012_512_paramSetC:
        return 512;
    default:
        return 0;
    }
}

int zv_eng_key_type_bits(int nid)
{
    switch (nid) {
    case NID_id_GostR3410_2001:
    case NID_id_GostR3410_2012_256:
        return 256;
    case NID_id_GostR3410_2012_512:
        return 512;
    default:
        return 0;
    }
}

/* Any digest NID other than the two listed, including an unknown one, yields Streebog-256. */
int zv_eng_md_to_hash_kind(int nid)
{
    if (nid == NID_id_GostR3411_94)
        return ZV_CRYPT_HASH_GOST94;
    if (nid == NID_id_GostR3411_2012_512)
        return ZV_CRYPT_HASH_STREEBOG512;
    return ZV_CRYPT_HASH_STREEBOG256;
}

int zv_eng_cipher_paramset_to_alg(unsigned nid)
{
    /* Relies on the four CryptoPro A..D NIDs being consecutive: with the header's numbers,
       CryptoPro A's 824 minus 807 gives 17 and D's 827 gives 20. */
    if (nid >= NID_id_Gost28147_89_CryptoPro_A_ParamSet && nid <= NID_id_Gost28147_89_CryptoPro_D_ParamSet)
        return (int)nid - 807;
    return 16; /* the Z parameter set */
}

/* Only OFB depends on counter, turning into the GOST 28147-89 counter mode; EVP's CTR flag maps to
   the library's CTR mode, and any unlisted mode falls back to CFB. */
int zv_eng_cipher_mode(unsigned long flags, bool counter)
{
    switch (flags & EVP_CIPH_MODE) {
    case EVP_CIPH_ECB_MODE: return ZV_CRYPT_MODE_ECB;
    case EVP_CIPH_CBC_MODE: return ZV_CRYPT_MODE_CBC;
    case EVP_CIPH_CFB_MODE: return ZV_CRYPT_MODE_CFB;
    case EVP_CIPH_OFB_MODE: return counter ? ZV_CRYPT_MODE_CNT : ZV_CRYPT_MODE_OFB;
    case EVP_CIPH_CTR_MODE: return ZV_CRYPT_MODE_CTR;
    default: return ZV_CRYPT_MODE_CFB;
    }
}

/* Each table holds three masks followed by a zero word; the values are used as given. */
static const uint64_t magma_masks[4] = {0xFFFFFFC000000000ULL, 0xFFFFFFFFFE000000ULL, 0xFFFFFFFFFFFFF000ULL, 0};
static const uint64_t kuznyechik_masks[4] = {0xFFFFFFFF00000000ULL, 0xFFFFFFFFFFF80000ULL, 0xFFFFFFFFFFFFFFC0ULL, 0};

const uint64_t *zv_eng_tlstree_masks(int alg)
{
    /* Any algorithm id other than Magma's, known or not, gets the Kuznyechik table. */
    return alg == (int)ZV_CRYPT_ALG_MAGMA ? magma_masks : kuznyechik_masks;
}
