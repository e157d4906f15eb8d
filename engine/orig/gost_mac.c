/* MAC digests: GOST 28147-89 MAC (CryptoPro A and Z S-boxes), Magma and
 * Kuznyechik OMAC. Each context holds a library cipher context keyed as a
 * MAC and, for Magma and Kuznyechik, a TLSTREE object for TLS re-keying. */
#include <stdint.h>
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/rand.h>

#include "engine/crypt_holder.h"
#include "engine/engine_errors.h"
#include "engine/gostlib/zv_crypt.h"
#include "engine/orig/gost_md.h"
#include "engine/orig/gost_pmeth.h"
#include "engine/util/lookups.h"

/* The block size becomes the EVP input block size. mac_size is both the EVP result size and the
   initial output length of a context. */
typedef struct mac_row {
    int nid;
    int block;
    int mac_size;
} mac_row;

/* Each NID of the MAC digests has one row. Both GOST 28147-89 MACs give 4 bytes, while Magma and
   Kuznyechik give a full block. */
static const mac_row mac_table[] = {
    {NID_id_Gost28147_89_MAC, 8, 4},
    {NID_gost_mac_12, 8, 4},
    {NID_magma_mac, 8, 8},
    {NID_kuznyechik_mac, 16, 16},
};

/* The digest data of a MAC context. */
typedef struct mac_rec {
    zv_crypt_cipher *mac;       /* owned, keyed as a MAC */
    zv_crypt_tlstree *tlstree;  /* owned; Magma and Kuznyechik only */
    /* Starts at the table's mac_size on each init. The XOF-length control can change it for Magma
       and Kuznyechik. */
    uint64_t mac_len;           /* bytes written by final */
} mac_rec;

/* Raw keys, key values, TLSTREE root keys and TLSTREE-derived keys are all this length. */
#define MAC_KEY_LEN 32

static const mac_row *mac_row_of(int nid)
{
    for (size_t i = 0; i < sizeof mac_table / sizeof mac_table[0]; ++i)
        if (mac_table[i].nid == nid)
            return &mac_table[i];
    return NULL;
}

static int has_tlstree(int nid)
{
    return nid == NID_magma_mac || nid == NID_kuznyechik_mac;
}

/* Any NID not listed, including gost-mac-12, falls to the Z S-box variant of GOST 28147-89. */
static uint32_t mac_alg(int nid)
{
    switch (nid) {
    case NID_kuznyechik_mac:
        return ZV_CRYPT_ALG_KUZNYECHIK;
    case NID_magma_mac:
        return ZV_CRYPT_ALG_MAGMA;
    case NID_id_Gost28147_89_MAC:
        return ZV_CRYPT_ALG_GOST89_A;
    default:
        return ZV_CRYPT_ALG_GOST89_Z;
    }
}

static int ctx_nid(const EVP_MD_CTX *ctx)
{
    return EVP_MD_get_type(EVP_MD_CTX_get0_md(ctx));
}

static mac_rec *rec_of(EVP_MD_CTX *ctx)
{
    mac_rec *rec = (mac_rec *)EVP_MD_CTX_get0_md_data(ctx);
    if (rec == NULL)
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
    return rec;
}

/* Makes the MAC context (and the TLSTREE object) a NID needs, when missing. */
static int mac_init_internal(int nid, mac_rec *rec)
{
    zv_crypt_status st;
    if (rec->mac == NULL && (st = zv_crypt_cipher_new(zv_eng_get0_crypt(), mac_alg(nid), &rec->mac)) != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        rec->mac = NULL;
        return 0;
    }
    if (has_tlstree(nid) && rec->tlstree == NULL &&
        (st = zv_crypt_tlstree_new(zv_eng_get0_crypt(), &rec->tlstree)) != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        rec->tlstree = NULL;
        zv_crypt_cipher_free(rec->mac);
        rec->mac = NULL;
        return 0;
    }
    return 1;
}

/* Resets the output length to the table value, so a length set earlier through the XOF control
   does not survive re-initialisation. */
static int mac_init(EVP_MD_CTX *ctx)
{
    mac_rec *rec = rec_of(ctx);
    if (rec == NULL)
        return 0;
    const mac_row *row = mac_row_of(ctx_nid(ctx));
    if (row == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return 0;
    }
    /* A context initialised again must not MAC with the previous key. */
    zv_crypt_cipher_encrypt_final(rec->mac);
    if (!mac_init_internal(row->nid, rec))
        return 0;
    rec->mac_len = (uint64_t)row->mac_size;
    return 1;
}

static int mac_set_key(zv_crypt_cipher *mac, const uint8_t *key)
{
    zv_crypt_mac_params params;
    /* Zeroed parameters leave every MAC option at the library's default. */
    memset(&params, 0, sizeof params);
    zv_crypt_status st = zv_crypt_mac_init(mac, key, MAC_KEY_LEN, &params);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        return 0;
    }
    return 1;
}

/* Library statuses of update and final: an unkeyed context is "mac_key_not_set". */
static int mac_status(zv_crypt_status st)
{
    if (st == ZV_CRYPT_OK)
        return 1;
    ZV_ENG_RAISE(st == ZV_CRYPT_E_NOT_INITIALIZED ? ZV_ENG_R_MAC_KEY_NOT_SET
                                                   : zv_eng_crypt_status_to_reason((int)st));
    return 0;
}

/* rec->mac is NULL when no init or key setup has succeeded, and that is reported the same way as
   an unkeyed context. */
static int mac_update(EVP_MD_CTX *ctx, const void *data, size_t len)
{
    mac_rec *rec = rec_of(ctx);
    if (rec == NULL)
        return 0;
    if (rec->mac == NULL)
        return mac_status(ZV_CRYPT_E_NOT_INITIALIZED);
    return mac_status(zv_crypt_mac_update(rec->mac, (const uint8_t *)data, len));
}

static int mac_final(EVP_MD_CTX *ctx, unsigned char *md)
{
    mac_rec *rec = rec_of(ctx);
    if (rec == NULL)
        return 0;
    if (rec->mac == NULL)
        return mac_status(ZV_CRYPT_E_NOT_INITIALIZED);
    /* The buffer size passed to the library is mac_len, so md must hold at least that many bytes.
       For an XOF length of 8, eight bytes are written. */
    size_t len = (size_t)rec->mac_len;
    return mac_status(zv_crypt_mac_final(rec->mac, md, &len));
}

static int mac_copy(EVP_MD_CTX *to, const EVP_MD_CTX *from)
{
    const mac_rec *src = (const mac_rec *)EVP_MD_CTX_get0_md_data(from);
    /* A source without digest data has nothing to duplicate, and the copy succeeds. */
    if (src == NULL)
        return 1;
    mac_rec *dst = rec_of(to);
    if (dst == NULL)
        return 0;
    /* OpenSSL has byte-copied the record (mac_len included): the pointers
     * are the source's and must be replaced, never freed here. */
    dst->mac = NULL;
    dst->tlstree = NULL;
    zv_crypt_status st;
    /* Deep-copies the library MAC state (key included) and the TLSTREE state, so both contexts can
       continue or be cleaned up independently. */
    if (src->mac != NULL && (st = zv_crypt_cipher_copy(src->mac, &dst->mac)) != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        dst->mac = NULL;
        return 0;
    }
    if (src->tlstree != NULL && (st = zv_crypt_tlstree_copy(src->tlstree, &dst->tlstree)) != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        dst->tlstree = NULL;
        return 0;
    }
    return 1;
}

/* Leaves both pointers NULL, so a following mac_init_internal makes fresh objects. */
static void mac_rec_clear(mac_rec *rec)
{
    /* Finishing wipes the key schedule, which freeing alone does not. */
    zv_crypt_cipher_encrypt_final(rec->mac);
    zv_crypt_cipher_free(rec->mac);
    rec->mac = NULL;
    if (rec->tlstree != NULL) {
        zv_crypt_tlstree_clear(rec->tlstree);
        zv_crypt_tlstree_free(rec->tlstree);
        rec->tlstree = NULL;
    }
}

static int mac_cleanup(EVP_MD_CTX *ctx)
{
    mac_rec *rec = rec_of(ctx);
    if (rec == NULL)
        return 0;
    mac_rec_clear(rec);
    return 1;
}

static int mac_set_tlstree_key(int nid, mac_rec *rec, const uint8_t *key)
{
    int alg = nid == NID_kuznyechik_mac ? ZV_CRYPT_ALG_KUZNYECHIK : ZV_CRYPT_ALG_MAGMA;
    /* The TLSTREE mask set depends on the cipher: Kuznyechik for that MAC, Magma for every other
       NID reaching here. */
    zv_crypt_status st = zv_crypt_tlstree_set_key(rec->tlstree, key, MAC_KEY_LEN, zv_eng_tlstree_masks(alg));
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        return 0;
    }
    return 1;
}

/* Keys the context with a MAC key value, whose parameter set may choose
 * another MAC of the table (a gost-mac context given 976 uses Z S-boxes). */
static int mac_set_key_with_custom_paramset(EVP_MD_CTX *ctx, mac_rec *rec, const gost_mac_key_value *value)
{
    mac_rec_clear(rec);
    /* A key value with no parameter set (0) keeps the context's own NID. */
    int nid = value->mac_paramset_nid != 0 ? value->mac_paramset_nid : ctx_nid(ctx);
    if (!mac_init_internal(nid, rec))
        return 0;
    const mac_row *row = mac_row_of(nid);
    if (row == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return 0;
    }
    rec->mac_len = (uint64_t)row->mac_size;
    /* The flag stops a later EVP digest init on this context from running mac_init, so the key set
       here is not cleared. */
    EVP_MD_CTX_set_flags(ctx, EVP_MD_CTX_FLAG_NO_INIT);
    /* The TLSTREE root is keyed with the same 32 bytes before the MAC itself is keyed. */
    if (has_tlstree(nid) && !mac_set_tlstree_key(nid, rec, value->key))
        return 0;
    return mac_set_key(rec->mac, value->key);
}

static int mac_set_raw_key(EVP_MD_CTX *ctx, mac_rec *rec, const uint8_t *key)
{
    /* Uses the context's own NID through mac_init, so a raw key never changes the MAC variant. */
    mac_rec_clear(rec);
    if (!mac_init(ctx))
        return 0;
    EVP_MD_CTX_set_flags(ctx, EVP_MD_CTX_FLAG_NO_INIT);
    int nid = ctx_nid(ctx);
    if (has_tlstree(nid) && !mac_set_tlstree_key(nid, rec, key))
        return 0;
    return mac_set_key(rec->mac, key);
}

/* Re-keys the MAC with the TLSTREE key of a record sequence number (8 bytes,
 * big-endian); the root key stays. */
static int mac_tlstree_rekey(mac_rec *rec, const unsigned char *seq_be)
{
    /* Big-endian decode: bytes 00 00 00 00 00 00 01 02 give seq 258. */
    uint64_t seq = 0;
    for (int i = 0; i < 8; ++i)
        seq = (seq << 8) | seq_be[i];
    uint8_t key[MAC_KEY_LEN];
    zv_crypt_status st = zv_crypt_tlstree_derive(rec->tlstree, seq, key, sizeof key);
    if (st != ZV_CRYPT_OK) {
        ZV_ENG_RAISE_CRYPT(st);
        return 0;
    }
    int ok = mac_set_key(rec->mac, key);
    /* The derived key is overwritten with random bytes, and zeroed instead only when that fails.
       It leaves the stack either way, and the root key in the TLSTREE object is kept. */
    if (RAND_bytes(key, sizeof key) != 1)
        OPENSSL_cleanse(key, sizeof key);
    return ok;
}

/* TLSTREE and XOF-length controls exist only for Magma and Kuznyechik. For ALG_CTRL, a p1 of 32
   means p2 is a raw key and a p1 of 0 means p2 is a key value with a parameter set. Unknown
   control types return -1. */
static int mac_ctrl(EVP_MD_CTX *ctx, int type, int p1, void *p2)
{
    mac_rec *rec = rec_of(ctx);
    if (rec == NULL)
        return 0;
    int nid = ctx_nid(ctx);
    switch (type) {
    case EVP_MD_CTRL_TLSTREE:
        if (!has_tlstree(nid)) {
            ZV_ENG_RAISE(ZV_ENG_R_FUNCTION_NOT_PERMITTED);
            return 0;
        }
        if (p2 == NULL) {
            ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
            return 0;
        }
        return mac_tlstree_rekey(rec, (const unsigned char *)p2);
    case EVP_MD_CTRL_ALG_CTRL:
        if (p1 != 0 && p1 != MAC_KEY_LEN) {
            ZV_ENG_RAISE(ZV_ENG_R_INVALID_MAC_KEY_SIZE);
            return 0;
        }
        if (p2 == NULL) {
            ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
            return 0;
        }
        if (p1 == MAC_KEY_LEN)
            return mac_set_raw_key(ctx, rec, (const uint8_t *)p2);
        return mac_set_key_with_custom_paramset(ctx, rec, (const gost_mac_key_value *)p2);
    case EVP_MD_CTRL_XOF_LEN:
        if (!has_tlstree(nid)) {
            ZV_ENG_RAISE(ZV_ENG_R_FUNCTION_NOT_PERMITTED);
            return 0;
        }
        /* Setting the length takes p1 > 0 with p2 NULL. Reading it takes p1 = 0 with p2 pointing
           to an int. Any other combination is refused. */
        if (p1 > 0 && p2 == NULL) {
            rec->mac_len = (uint64_t)p1;
            return 1;
        }
        if (p1 == 0 && p2 != NULL) {
            *(int *)p2 = (int)rec->mac_len;
            return 1;
        }
        ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
        return 0;
    default:
        ZV_ENG_RAISE(ZV_ENG_R_UNSUPPORTED_CTRL_CMD);
        return -1;
    }
}

/* A NID outside the table gets no method. The XOF flag is set only for the TLSTREE MACs, matching
   the XOF-length control they accept. */
EVP_MD *zv_eng_mac_md_new(int nid)
{
    const mac_row *row = mac_row_of(nid);
    if (row == NULL)
        return NULL;
    EVP_MD *md = EVP_MD_meth_new(nid, NID_undef);
    if (md == NULL)
        return NULL;
    if (!EVP_MD_meth_set_result_size(md, row->mac_size) ||
        !EVP_MD_meth_set_input_blocksize(md, row->block) ||
        !EVP_MD_meth_set_app_datasize(md, sizeof(mac_rec)) ||
        !EVP_MD_meth_set_init(md, mac_init) ||
        !EVP_MD_meth_set_update(md, mac_update) ||
        !EVP_MD_meth_set_final(md, mac_final) ||
        !EVP_MD_meth_set_copy(md, mac_copy) ||
        !EVP_MD_meth_set_cleanup(md, mac_cleanup) ||
        !EVP_MD_meth_set_ctrl(md, mac_ctrl) ||
        (has_tlstree(nid) && !EVP_MD_meth_set_flags(md, EVP_MD_FLAG_XOF))) {
        EVP_MD_meth_free(md);
        return NULL;
    }
    return md;
}
