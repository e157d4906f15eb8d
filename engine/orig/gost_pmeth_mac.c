/* The MAC key methods (gost-mac, gost-mac-12, magma-mac, kuznyechik-mac):
 * MAC keys and signing with a MAC digest. */
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "engine/gost_errors.h"
#include "engine/orig/gost_pmeth.h"
#include "engine/orig/gost_pmeth_internal.h"

/* Every MAC key is exactly 32 bytes: EVP_PKEY_CTRL_SET_MAC_KEY, "key" and "hexkey" all refuse any
   other length. */
#define MAC_KEY_LEN 32
/* Control code sent to the MAC digest's own ctrl callback to install its key. */
#define EVP_MD_CTRL_ALG_CTRL_SET_KEY 0x1000 /* EVP_MD_CTRL_ALG_CTRL: set key */

/* These are the only digest types EVP_PKEY_CTRL_MD accepts; any other is refused as an invalid
   digest. */
static int is_mac_nid(int nid)
{
    return nid == NID_id_Gost28147_89_MAC || nid == NID_gost_mac_12 || nid == NID_magma_mac ||
           nid == NID_kuznyechik_mac;
}

/* Allocates zeroed context data. When the context already holds a MAC key, that key's parameter
   set is copied in so that a later keygen keeps it. Without a key, the context starts with
   mac_paramset_nid 0 and key_present 0. */
int pkey_gost_mac_init(EVP_PKEY_CTX *ctx)
{
    gost_mac_pkey_ctx *data = OPENSSL_zalloc(sizeof(*data));
    if (data == NULL) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    EVP_PKEY *pkey = EVP_PKEY_CTX_get0_pkey(ctx);
    const gost_mac_key_value *value = pkey != NULL ? EVP_PKEY_get0(pkey) : NULL;
    if (value != NULL)
        data->mac_paramset_nid = value->mac_paramset_nid;
    EVP_PKEY_CTX_set_data(ctx, data);
    return 1;
}

void pkey_gost_mac_cleanup(EVP_PKEY_CTX *ctx)
{
    gost_mac_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
    OPENSSL_clear_free(data, sizeof(*data));
    EVP_PKEY_CTX_set_data(ctx, NULL);
}

/* If src has no data, dst keeps its freshly initialised block. Otherwise the md pointer is shared
   and the 32 key bytes are duplicated. */
int pkey_gost_mac_copy(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src)
{
    if (!pkey_gost_mac_init(dst))
        return 0;
    const gost_mac_pkey_ctx *from = EVP_PKEY_CTX_get_data((EVP_PKEY_CTX *)src);
    if (from != NULL)
        *(gost_mac_pkey_ctx *)EVP_PKEY_CTX_get_data(dst) = *from;
    return 1;
}

/* Calls the digest's ctrl callback directly and returns 0 when mctx has no digest or the digest
   has no callback. How len and key are read, whether as raw bytes with len 32 or as a key value
   with len 0, is up to the digest. */
static int set_digest_key(EVP_MD_CTX *mctx, int len, void *key)
{
    const EVP_MD *md = mctx != NULL ? EVP_MD_CTX_get0_md(mctx) : NULL;
    int (*md_ctrl)(EVP_MD_CTX *, int, int, void *) = md ? EVP_MD_meth_get_ctrl(md) : NULL;
    if (md_ctrl == NULL)
        return 0;
    return md_ctrl(mctx, EVP_MD_CTRL_ALG_CTRL_SET_KEY, len, key);
}

int pkey_mac_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2)
{
    gost_mac_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
    if (data == NULL)
        return 0;
    switch (type) {
    case EVP_PKEY_CTRL_MD:
        if (p2 == NULL || !is_mac_nid(EVP_MD_get_type((const EVP_MD *)p2))) {
            ZV_GOST_RAISE(ZV_GOST_R_INVALID_DIGEST_TYPE);
            return 0;
        }
        data->md = (const EVP_MD *)p2;
        return 1;
    /* p1 must be exactly 32. The bytes are copied, and key_present lets mac_keygen and digest init
       use them. */
    case EVP_PKEY_CTRL_SET_MAC_KEY:
        if (p1 != MAC_KEY_LEN || p2 == NULL) {
            ZV_GOST_RAISE(ZV_GOST_R_INVALID_MAC_KEY_LENGTH);
            return 0;
        }
        memcpy(data->key, p2, MAC_KEY_LEN);
        data->key_present = 1;
        return 1;
    /* PKCS7 operations are accepted with no action. */
    case EVP_PKEY_CTRL_PKCS7_ENCRYPT:
    case EVP_PKEY_CTRL_PKCS7_DECRYPT:
    case EVP_PKEY_CTRL_PKCS7_SIGN:
        return 1;
    /* A key set explicitly on the context takes priority. Otherwise the EVP_PKEY's whole
       gost_mac_key_value (paramset and key) is handed to the digest with length 0. */
    case EVP_PKEY_CTRL_DIGESTINIT: {
        EVP_MD_CTX *mctx = (EVP_MD_CTX *)p2;
        if (data->key_present)
            return set_digest_key(mctx, MAC_KEY_LEN, data->key);
        EVP_PKEY *pkey = EVP_PKEY_CTX_get0_pkey(ctx);
        gost_mac_key_value *value = pkey != NULL ? EVP_PKEY_get0(pkey) : NULL;
        if (value == NULL) {
            ZV_GOST_RAISE(ZV_GOST_R_MAC_KEY_NOT_SET);
            return 0;
        }
        return set_digest_key(mctx, 0, value);
    }
    case EVP_PKEY_CTRL_GET_MD:
        *(const EVP_MD **)p2 = data->md;
        return 1;
    /* By the EVP convention, -2 reports the control as unsupported. */
    default:
        return -2;
    }
}

/* p2 must point to an int holding the parameter-set NID; the int is copied, not kept. */
int pkey_gost_mac_paramset_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2)
{
    if (type == ZV_ENG_PKEY_CTRL_SET_PARAMSET) {
        gost_mac_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
        if (data == NULL || p2 == NULL)
            return 0;
        data->mac_paramset_nid = *(const int *)p2;
        return 1;
    }
    return pkey_mac_ctrl(ctx, type, p1, p2);
}

/* "key" uses the string's characters as the raw key, so the value must be exactly 32 characters
   long. "hexkey" decodes hex: 64 hex digits give 32 bytes and pass, while 62 digits give 31 bytes
   and are refused. Unknown names and NULL arguments return -2. */
int pkey_mac_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value)
{
    if (type == NULL || value == NULL)
        return -2;
    if (strcmp(type, "key") == 0) {
        if (strlen(value) != MAC_KEY_LEN) {
            ZV_GOST_RAISE(ZV_GOST_R_INVALID_MAC_KEY_LENGTH);
            return 0;
        }
        return pkey_mac_ctrl(ctx, EVP_PKEY_CTRL_SET_MAC_KEY, MAC_KEY_LEN, (void *)value);
    }
    if (strcmp(type, "hexkey") == 0) {
        long len = 0;
        unsigned char *key = OPENSSL_hexstr2buf(value, &len);
        int ret = 0;
        if (key == NULL || len != MAC_KEY_LEN)
            ZV_GOST_RAISE(ZV_GOST_R_INVALID_MAC_KEY_LENGTH);
        else
            ret = pkey_mac_ctrl(ctx, EVP_PKEY_CTRL_SET_MAC_KEY, MAC_KEY_LEN, key);
        /* The decoded buffer is wiped before it is freed, whether the key was accepted or refused. */
        OPENSSL_clear_free(key, key != NULL ? (size_t)len : 0);
        return ret;
    }
    return -2;
}

int pkey_gost89_mac_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value)
{
    /* The value may be any name or OID text that OBJ_txt2nid knows; an unknown one raises invalid
       MAC params. */
    if (type != NULL && value != NULL && strcmp(type, "paramset") == 0) {
        gost_mac_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
        const int nid = OBJ_txt2nid(value);
        if (nid == NID_undef || data == NULL) {
            ZV_GOST_RAISE(ZV_GOST_R_INVALID_MAC_PARAMS);
            return 0;
        }
        data->mac_paramset_nid = nid;
        return 1;
    }
    return pkey_mac_ctrl_str(ctx, type, value);
}

int pkey_mac_signctx_init(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx)
{
    (void)mctx;
    /* Creates the context data only if it is missing, so controls set earlier on the context are
       kept. */
    return EVP_PKEY_CTX_get_data(ctx) != NULL ? 1 : pkey_gost_mac_init(ctx);
}

/* The MAC length comes from the XOF length control for XOF digests, or from the digest size
   otherwise. *siglen is set to that length before the room check, so a caller whose buffer was too
   small still learns the size it needs. */
int pkey_mac_signctx(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, EVP_MD_CTX *mctx)
{
    (void)ctx;
    const EVP_MD *md = mctx != NULL ? EVP_MD_CTX_get0_md(mctx) : NULL;
    if (md == NULL || siglen == NULL)
        return 0;
    int len;
    if (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) {
        const int r = EVP_MD_CTX_ctrl(mctx, EVP_MD_CTRL_XOF_LEN, 0, &len);
        if (r != 1)
            return r;
    } else {
        len = EVP_MD_get_size(md);
    }
    if (len <= 0)
        return 0;
    if (sig == NULL) {
        *siglen = (size_t)len;
        return 1;
    }
    const size_t room = *siglen;
    *siglen = (size_t)len;
    if (room < (size_t)len)
        return 0;
    return EVP_DigestFinal_ex(mctx, sig, NULL);
}

/* Requires a key set through EVP_PKEY_CTRL_SET_MAC_KEY, "key" or "hexkey". The key and the
   parameter set are copied into a new gost_mac_key_value that EVP_PKEY_assign hands to pkey. If
   the assign fails, the value is wiped and freed here. */
static int mac_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey, int nid)
{
    const gost_mac_pkey_ctx *data = EVP_PKEY_CTX_get_data(ctx);
    if (data == NULL || !data->key_present) {
        ZV_GOST_RAISE(ZV_GOST_R_MAC_KEY_NOT_SET);
        return 0;
    }
    gost_mac_key_value *value = OPENSSL_malloc(sizeof(*value));
    if (value == NULL) {
        ZV_GOST_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    value->mac_paramset_nid = data->mac_paramset_nid;
    memcpy(value->key, data->key, MAC_KEY_LEN);
    if (!EVP_PKEY_assign(pkey, nid, value)) {
        OPENSSL_clear_free(value, sizeof(*value));
        return 0;
    }
    return 1;
}

int pkey_mac_keygen_815(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)
{
    return mac_keygen(ctx, pkey, NID_id_Gost28147_89_MAC);
}

int pkey_mac_keygen_976(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)
{
    return mac_keygen(ctx, pkey, NID_gost_mac_12);
}

int pkey_mac_keygen_1192(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)
{
    return mac_keygen(ctx, pkey, NID_magma_mac);
}

int pkey_mac_keygen_1017(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey)
{
    return mac_keygen(ctx, pkey, NID_kuznyechik_mac);
}
