/* The GOST key methods: registration per NID, the EC key context with its
 * controls, and parameter and key generation. */
#include "engine/orig/gost_pmeth.h"

#include <ctype.h>
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "engine/engine_errors.h"
#include "engine/gost_errors.h"
#include "engine/orig/gost_ec_sign.h"
#include "engine/orig/gost_pmeth_internal.h"
#include "engine/soft/ec_key.h"
#include "engine/util/lookups.h"

EC_KEY *zv_eng_pkey_ec(const EVP_PKEY *pkey)
{
    /* The const of pkey is dropped so callers can modify the key through the result. */
    return pkey != NULL ? (EC_KEY *)EVP_PKEY_get0(pkey) : NULL;
}

zv_eng_ec_key zv_eng_pkey_get_ec_key(const EVP_PKEY *pkey)
{
    /* A key with no EC key raises wrong_key and gives the null engine key object. */
    EC_KEY *ec = zv_eng_pkey_ec(pkey);
    if (ec == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_KEY);
        return zv_eng_ec_key_null();
    }
    return zv_eng_get0_ec_key(ec);
}

static int is_gost_ec_nid(int nid)
{
    return nid == NID_id_GostR3410_2001 || nid == NID_id_GostR3410_2012_256 ||
           nid == NID_id_GostR3410_2012_512;
}

/* ---- EC key context ---- */

int pkey_gost_init(EVP_PKEY_CTX *ctx)
{
    gost_ec_pkey_ctx *data = OPENSSL_zalloc(sizeof(*data));
    if (data == NULL)
        return 0;
    data->transport_nid = NID_id_Gost28147_89;
    EVP_PKEY *pkey = EVP_PKEY_CTX_get0_pkey(ctx);
    EC_KEY *ec = zv_eng_pkey_ec(pkey);
    if (ec != NULL) {
        const EC_GROUP *group = EC_KEY_get0_group(ec);
        if (!is_gost_ec_nid(EVP_PKEY_get_base_id(pkey)) || group == NULL) {
            OPENSSL_free(data);
            return 0;
        }
        data->paramset_nid = EC_GROUP_get_curve_name(group);
    }
    EVP_PKEY_CTX_set_data(ctx, data);
    return 1;
}

void pkey_gost_cleanup(EVP_PKEY_CTX *ctx)
{
    gost_ec_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
    if (data == NULL)
        return;
    /* The UKM may be key material and is wiped before it is freed. */
    OPENSSL_clear_free(data->ukm, data->ukm_len);
    OPENSSL_free(data);
    EVP_PKEY_CTX_set_data(ctx, NULL);
}

int pkey_gost_copy(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src)
{
    /* dst is initialised from its own key first, so a copy fails where a fresh init would. */
    if (!pkey_gost_init(dst))
        return 0;
    const gost_ec_pkey_ctx *from = EVP_PKEY_CTX_get_data((EVP_PKEY_CTX *)src);
    gost_ec_pkey_ctx *to = EVP_PKEY_CTX_get_data(dst);
    if (from != NULL) {
        *to = *from;
        /* Sharing the pointer would make both contexts' cleanups free the same UKM. */
        to->ukm = NULL; /* the copy starts without a UKM */
        to->ukm_len = 0;
    }
    return 1;
}

/* The digest a key of this type signs with. */
static int key_digest_nid(int key_nid)
{
    switch (key_nid) {
    case NID_id_GostR3410_2012_256:
        return NID_id_GostR3411_2012_256;
    case NID_id_GostR3410_2012_512:
        return NID_id_GostR3411_2012_512;
    case NID_id_GostR3410_2001:
    case NID_id_GostR3410_94:
        return NID_id_GostR3411_94;
    default:
        return NID_undef;
    }
}

/* The key transport variant a cipher NID selects; NID_undef for none. */
static int transport_of_cipher(int nid)
{
    switch (nid) {
    case NID_id_Gost28147_89:
        return NID_id_Gost28147_89;
    case NID_kuznyechik_ctr:
    case NID_kuznyechik_mac:
    case NID_kuznyechik_ctr_acpkm:
    case NID_kuznyechik_ctr_acpkm_omac:
    case NID_kuznyechik_kexp15:
        return NID_kuznyechik_ctr;
    case NID_magma_ctr_acpkm:
    case NID_magma_ctr_acpkm_omac:
    case NID_magma_kexp15:
    case NID_magma_ctr:
    case NID_magma_mac:
        return NID_magma_ctr;
    default:
        return NID_undef;
    }
}

int pkey_gost_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2)
{
    gost_ec_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
    if (data == NULL)
        return 0;
    switch (type) {
    case EVP_PKEY_CTRL_MD: {
        EVP_PKEY *pkey = EVP_PKEY_CTX_get0_pkey(ctx);
        const int want = pkey != NULL ? key_digest_nid(EVP_PKEY_get_base_id(pkey)) : NID_undef;
        /* The digest must be the one the key type signs with. For example, a 2012-256 key given
           the 512-bit digest raises invalid_digest_type. A context without a key refuses every
           digest. */
        if (p2 == NULL || want == NID_undef || EVP_MD_get_type((const EVP_MD *)p2) != want) {
            ZV_GOST_RAISE(ZV_GOST_R_INVALID_DIGEST_TYPE);
            return 0;
        }
        data->md = (const EVP_MD *)p2;
        return 1;
    }
    case EVP_PKEY_CTRL_PEER_KEY:
        /* Values 0 and 1 are accepted without storing anything. Value 2 queries the
           from-certificate flag, and value 3 sets it. */
        if (p1 == 0 || p1 == 1)
            return 1;
        if (p1 == 2)
            return data->peer_key_from_cert;
        if (p1 == 3) {
            data->peer_key_from_cert = 1;
            return 1;
        }
        ZV_GOST_RAISE(ZV_GOST_R_CTRL_CALL_FAILED);
        return -2;
    /* These PKCS#7, CMS and digest-init notifications need no action and succeed. */
    case EVP_PKEY_CTRL_PKCS7_ENCRYPT:
    case EVP_PKEY_CTRL_PKCS7_DECRYPT:
    case EVP_PKEY_CTRL_PKCS7_SIGN:
    case EVP_PKEY_CTRL_DIGESTINIT:
    case EVP_PKEY_CTRL_CMS_ENCRYPT:
    case EVP_PKEY_CTRL_CMS_DECRYPT:
    case EVP_PKEY_CTRL_CMS_SIGN:
        return 1;
    case EVP_PKEY_CTRL_SET_IV: {
        if (p2 == NULL || p1 < 0)
            return 0;
        /* A zero length still duplicates one byte, so the stored pointer is non-NULL while ukm_len
           stays 0. The old UKM is released only after the new copy exists. */
        unsigned char *ukm = OPENSSL_memdup(p2, (size_t)p1 ? (size_t)p1 : 1);
        if (ukm == NULL) {
            ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
            return 0;
        }
        OPENSSL_clear_free(data->ukm, data->ukm_len);
        data->ukm = ukm;
        data->ukm_len = (size_t)p1;
        return 1;
    }
    case EVP_PKEY_CTRL_CIPHER: {
        /* The cipher arrives as a NID in p1 with p2 NULL. A p1 of 0 or an unmapped NID is refused. */
        const int transport = p2 == NULL && p1 != 0 ? transport_of_cipher(p1) : NID_undef;
        if (transport == NID_undef) {
            ZV_GOST_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
            return 0;
        }
        data->transport_nid = transport;
        return 1;
    }
    case EVP_PKEY_CTRL_GET_MD:
        *(const EVP_MD **)p2 = data->md;
        return 1;
    case ZV_ENG_PKEY_CTRL_SET_PARAMSET:
        /* This accepts any NID that OpenSSL knows. set_paramset_str is what checks the engine's
           tables. */
        if (OBJ_nid2obj(p1) == NULL) {
            ZV_GOST_RAISE(ZV_GOST_R_UNSUPPORTED_PARAMETER_SET);
            return 0;
        }
        data->paramset_nid = p1;
        return 1;
    default:
        ZV_GOST_RAISE(ZV_GOST_R_CTRL_CALL_FAILED);
        return -2;
    }
}

/* ---- ctrl strings ---- */

/* A parameter set given by letter: a one-character value picks from
 * letters (A, B, ...); the 2001 keys also take XA and XB. -1: not a short
 * form (look the name up); 0: a short form that names nothing. */
static int short_paramset(const char *value, const int *letters, int n_letters, int exchange)
{
    /* Examples: "b" for a 2012-256 key gives paramSetB. "D" for a 2001 key gives 0, since only
       three letters exist. "X" alone gives 0, since 'X' - 'A' = 23 is past every list. "XA" gives
       XchA only for 2001 keys. "XYZ" gives -1. */
    const size_t len = strlen(value);
    if (len == 1) {
        const int i = toupper((unsigned char)value[0]) - 'A';
        return i >= 0 && i < n_letters ? letters[i] : 0;
    }
    if (exchange && len == 2 && toupper((unsigned char)value[0]) == 'X') {
        switch (toupper((unsigned char)value[1])) {
        case 'A':
            return NID_id_GostR3410_2001_CryptoPro_XchA_ParamSet;
        case 'B':
            return NID_id_GostR3410_2001_CryptoPro_XchB_ParamSet;
        default:
            return 0;
        }
    }
    return -1;
}

static int set_paramset_str(EVP_PKEY_CTX *ctx, int key_nid, const char *value)
{
    static const int letters_2001[] = {NID_id_GostR3410_2001_CryptoPro_A_ParamSet,
                                       NID_id_GostR3410_2001_CryptoPro_B_ParamSet,
                                       NID_id_GostR3410_2001_CryptoPro_C_ParamSet};
    static const int letters_256[] = {NID_id_tc26_gost_3410_2012_256_paramSetA,
                                      NID_id_tc26_gost_3410_2012_256_paramSetB,
                                      NID_id_tc26_gost_3410_2012_256_paramSetC,
                                      NID_id_tc26_gost_3410_2012_256_paramSetD};
    static const int letters_512[] = {NID_id_tc26_gost_3410_2012_512_paramSetA,
                                      NID_id_tc26_gost_3410_2012_512_paramSetB,
                                      NID_id_tc26_gost_3410_2012_512_paramSetC};
    /* Any key NID other than 2001 and 2012-256 uses the 512-bit letters. */
    int nid;
    if (key_nid == NID_id_GostR3410_2001)
        nid = short_paramset(value, letters_2001, 3, 1);
    else if (key_nid == NID_id_GostR3410_2012_256)
        nid = short_paramset(value, letters_256, 4, 0);
    else
        nid = short_paramset(value, letters_512, 3, 0);
    if (nid == 0)
        return 0;
    /* Only full names are checked against the tables. A letter form is passed on without a table
       lookup. */
    if (nid < 0) {
        /* An unknown name is refused quietly: drop the lookup's own errors. */
        ERR_set_mark();
        nid = OBJ_txt2nid(value);
        if (nid == NID_undef) {
            ERR_pop_to_mark();
            return 0;
        }
        ERR_clear_last_mark();
        int known = zv_eng_find_ec_params(key_nid, nid) != NULL;
        /* 256-bit keys also accept the parameter sets of the 2001 table. */
        if (key_nid == NID_id_GostR3410_2012_256)
            known = known || zv_eng_find_ec_params(NID_id_GostR3410_2001, nid) != NULL;
        if (!known) {
            ZV_GOST_RAISE(ZV_GOST_R_INVALID_PARAMSET);
            return 0;
        }
    }
    return pkey_gost_ctrl(ctx, ZV_ENG_PKEY_CTRL_SET_PARAMSET, nid, NULL);
}

static int set_cipher_str(EVP_PKEY_CTX *ctx, const char *value)
{
    int nid;
    /* "magma" and "kuznyechik" are shortcuts. An unknown name becomes NID_undef, which the cipher
       control refuses. */
    if (strcmp(value, "magma") == 0)
        nid = NID_magma_ctr;
    else if (strcmp(value, "kuznyechik") == 0)
        nid = NID_kuznyechik_ctr;
    else
        nid = OBJ_txt2nid(value);
    return pkey_gost_ctrl(ctx, EVP_PKEY_CTRL_CIPHER, nid, NULL);
}

static int set_ukm_hex_str(EVP_PKEY_CTX *ctx, const char *value)
{
    long len = 0;
    /* For example, "0102" decodes to two bytes. The control keeps its own copy, so the decoded
       buffer is wiped and freed here. */
    unsigned char *ukm = OPENSSL_hexstr2buf(value, &len);
    if (ukm == NULL)
        return 0;
    const int ret = pkey_gost_ctrl(ctx, EVP_PKEY_CTRL_SET_IV, (int)len, ukm);
    OPENSSL_clear_free(ukm, (size_t)len);
    return ret;
}

static int ec_ctrl_str(EVP_PKEY_CTX *ctx, int key_nid, const char *type, const char *value)
{
    /* -2 means the type is not handled. "cipher" is not accepted for 2001 keys. */
    if (type == NULL || value == NULL)
        return -2;
    if (strcmp(type, "paramset") == 0)
        return set_paramset_str(ctx, key_nid, value);
    if (key_nid != NID_id_GostR3410_2001 && strcmp(type, "cipher") == 0)
        return set_cipher_str(ctx, value);
    if (strcmp(type, "ukmhex") == 0)
        return set_ukm_hex_str(ctx, value);
    return -2;
}

int pkey_gost_ec_ctrl_str_2001(EVP_PKEY_CTX *ctx, const char *type, const char *value)
{
    return ec_ctrl_str(ctx, NID_id_GostR3410_2001, type, value);
}

int pkey_gost_ec_ctrl_str_2012_256(EVP_PKEY_CTX *ctx, const char *type, const char *value)
{
    return ec_ctrl_str(ctx, NID_id_GostR3410_2012_256, type, value);
}

int pkey_gost_ec_ctrl_str_2012_512(EVP_PKEY_CTX *ctx, const char *type, const char *value)
{
    return ec_ctrl_str(ctx, NID_id_GostR3410_2012_512, type, value);
}

/* ---- parameter and key generation ---- */

static int assign_new_key(EVP_PKEY *pkey, int key_nid, int paramset_nid)
{
    /* The key type and parameter set are fixed at creation. After a successful assign the EVP_PKEY
       owns the key, and on failure it is freed here. */
    EC_KEY *ec = zv_eng_soft_ec_key_create(key_nid, paramset_nid);
    if (ec == NULL)
        return 0;
    if (!EVP_PKEY_assign(pkey, key_nid, ec)) {
        EC_KEY_free(ec);
        return 0;
    }
    return 1;
}

static int paramset_of(EVP_PKEY_CTX *ctx)
{
    const gost_ec_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
    if (data == NULL || data->paramset_nid == NID_undef) {
        ZV_GOST_RAISE(ZV_GOST_R_NO_PARAMETERS_SET);
        return NID_undef;
    }
    return data->paramset_nid;
}

int pkey_gost01_paramgen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)
{
    const int paramset = paramset_of(ctx);
    return paramset != NID_undef && assign_new_key(pkey, NID_id_GostR3410_2001, paramset);
}

int pkey_gost12_paramgen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)
{
    const int paramset = paramset_of(ctx);
    int key_nid;
    /* The bit size of the parameter set picks the key type. A set of neither 256 nor 512 bits
       fails without adding a GOST error of its own. */
    switch (zv_eng_paramset_key_bits(paramset)) {
    case 256: key_nid = NID_id_GostR3410_2012_256; break;
    case 512: key_nid = NID_id_GostR3410_2012_512; break;
    default: return 0; /* none set, or not a GOST R 34.10 set */
    }
    return assign_new_key(pkey, key_nid, paramset);
}

int pkey_gost2001_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)
{
    /* Parameter generation runs first to attach a key with the right group. The key pair is then
       generated on that key. */
    return pkey_gost01_paramgen(ctx, pkey) && zv_eng_ec_keygen(zv_eng_pkey_ec(pkey));
}

int pkey_gost2012_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)
{
    return pkey_gost12_paramgen(ctx, pkey) && zv_eng_ec_keygen(zv_eng_pkey_ec(pkey));
}

static int init_ok(EVP_PKEY_CTX *ctx)
{
    (void)ctx;
    /* Used as the init step of encryption and parameter generation, which need no preparation. */
    return 1;
}

/* ---- registration ---- */

static void set_ec_methods(EVP_PKEY_METHOD *m, int nid)
{
    /* Each key type gets its own string control so that parameter-set letters and the cipher
       option follow the type. Sign, verify, decrypt and derive have no init step. */
    int (*ctrl_str)(EVP_PKEY_CTX *, const char *, const char *) =
        nid == NID_id_GostR3410_2001       ? pkey_gost_ec_ctrl_str_2001
        : nid == NID_id_GostR3410_2012_256 ? pkey_gost_ec_ctrl_str_2012_256
                                           : pkey_gost_ec_ctrl_str_2012_512;
    const int is_2001 = nid == NID_id_GostR3410_2001;
    EVP_PKEY_meth_set_ctrl(m, pkey_gost_ctrl, ctrl_str);
    EVP_PKEY_meth_set_sign(m, NULL, zv_eng_sign);
    EVP_PKEY_meth_set_verify(m, NULL, zv_eng_verify);
    EVP_PKEY_meth_set_keygen(m, NULL, is_2001 ? pkey_gost2001_keygen : pkey_gost2012_keygen);
    EVP_PKEY_meth_set_encrypt(m, init_ok, zv_eng_encrypt);
    EVP_PKEY_meth_set_decrypt(m, NULL, zv_eng_decrypt);
    EVP_PKEY_meth_set_derive(m, NULL, zv_eng_derive);
    EVP_PKEY_meth_set_paramgen(m, init_ok, is_2001 ? pkey_gost01_paramgen : pkey_gost12_paramgen);
    EVP_PKEY_meth_set_init(m, pkey_gost_init);
    EVP_PKEY_meth_set_cleanup(m, pkey_gost_cleanup);
    EVP_PKEY_meth_set_copy(m, pkey_gost_copy);
}

static void set_mac_methods(EVP_PKEY_METHOD *m, int nid)
{
    /* Both GOST 28147-89 MACs use the parameter-set controls. Magma and any other NID reaching the
       default, such as the Kuznyechik MAC, use the plain MAC controls. Each type has its own key
       generation. */
    switch (nid) {
    case NID_id_Gost28147_89_MAC:
        EVP_PKEY_meth_set_ctrl(m, pkey_gost_mac_paramset_ctrl, pkey_gost89_mac_ctrl_str);
        EVP_PKEY_meth_set_keygen(m, NULL, pkey_mac_keygen_815);
        break;
    case NID_gost_mac_12:
        EVP_PKEY_meth_set_ctrl(m, pkey_gost_mac_paramset_ctrl, pkey_gost89_mac_ctrl_str);
        EVP_PKEY_meth_set_keygen(m, NULL, pkey_mac_keygen_976);
        break;
    case NID_magma_mac:
        EVP_PKEY_meth_set_ctrl(m, pkey_mac_ctrl, pkey_mac_ctrl_str);
        EVP_PKEY_meth_set_keygen(m, NULL, pkey_mac_keygen_1192);
        break;
    default:
        EVP_PKEY_meth_set_ctrl(m, pkey_mac_ctrl, pkey_mac_ctrl_str);
        EVP_PKEY_meth_set_keygen(m, NULL, pkey_mac_keygen_1017);
        break;
    }
    EVP_PKEY_meth_set_signctx(m, pkey_mac_signctx_init, pkey_mac_signctx);
    EVP_PKEY_meth_set_init(m, pkey_gost_mac_init);
    EVP_PKEY_meth_set_cleanup(m, pkey_gost_mac_cleanup);
    EVP_PKEY_meth_set_copy(m, pkey_gost_mac_copy);
}

int zv_eng_register_pmeth_gost(int nid, EVP_PKEY_METHOD **out, int flags)
{
    *out = EVP_PKEY_meth_new(nid, flags);
    if (*out == NULL)
        return 0;
    switch (nid) {
    case NID_id_GostR3410_2001:
    case NID_id_GostR3410_2012_256:
    case NID_id_GostR3410_2012_512:
        set_ec_methods(*out, nid);
        return 1;
    case NID_id_Gost28147_89_MAC:
    case NID_gost_mac_12:
    case NID_magma_mac:
    case NID_kuznyechik_mac:
        set_mac_methods(*out, nid);
        return 1;
    /* An unsupported NID gets no method. The new method is freed, *out is cleared and 0 is
       returned. */
    default:
        EVP_PKEY_meth_free(*out);
        *out = NULL;
        return 0;
    }
}
