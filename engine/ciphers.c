/* The engine's GOST ciphers: one EVP_CIPHER per table row, each context
 * driven by a crypter kept in the context's cipher data. */
#include "engine/ciphers.h"

#include <stdint.h>
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include "engine/crypter/crypter.h"
#include "engine/engine_errors.h"

/* One row per cipher. A row is built only when min_version is at most OpenSSL_version_num().
   Stream modes use block_size 1. padding, with_mac and custom become EVP flags in row_flags. */
typedef struct cipher_row {
    uint64_t min_version;
    int nid;
    int key_len;
    int block_size;
    int iv_len;
    int mode;
    uint8_t padding;
    uint8_t with_mac;
    uint8_t custom;
} cipher_row;

/* Rows are built and registered in table order, so cipher_nids and cipher_meths follow this order. */
static const cipher_row cipher_table[] = {
    {0x10000001, NID_id_Gost28147_89, 32, 1, 8, EVP_CIPH_CFB_MODE, 0, 0, 0},
    {0x10000001, NID_gost89_cnt, 32, 1, 8, EVP_CIPH_OFB_MODE, 0, 0, 0},
    {0x10100001, NID_gost89_cnt_12, 32, 1, 8, EVP_CIPH_OFB_MODE, 0, 0, 0},
    {0x10100001, NID_gost89_cbc, 32, 8, 8, EVP_CIPH_CBC_MODE, 1, 0, 0},
    {0x10100001, NID_gost89_ecb, 32, 8, 0, EVP_CIPH_ECB_MODE, 1, 0, 0},
    {0x10100001, NID_kuznyechik_ecb, 32, 16, 0, EVP_CIPH_ECB_MODE, 1, 0, 0},
    {0x10100001, NID_kuznyechik_cbc, 32, 16, 16, EVP_CIPH_CBC_MODE, 1, 0, 0},
    {0x10100001, NID_kuznyechik_ofb, 32, 1, 16, EVP_CIPH_OFB_MODE, 0, 0, 0},
    {0x10100001, NID_kuznyechik_cfb, 32, 1, 16, EVP_CIPH_CFB_MODE, 0, 0, 0},
    {0x10100001, NID_kuznyechik_ctr, 32, 1, 8, EVP_CIPH_CTR_MODE, 0, 0, 0},
    {0x10101008, NID_kuznyechik_ctr_acpkm, 32, 1, 8, EVP_CIPH_CTR_MODE, 0, 0, 0},
    {0x30000000, NID_kuznyechik_ctr_acpkm_omac, 32, 1, 16, EVP_CIPH_CTR_MODE, 0, 1, 1},
    {0x10101008, NID_magma_ecb, 32, 8, 0, EVP_CIPH_ECB_MODE, 1, 0, 0},
    {0x10101008, NID_magma_cbc, 32, 8, 8, EVP_CIPH_CBC_MODE, 1, 0, 0},
    {0x10101008, NID_magma_ofb, 32, 1, 8, EVP_CIPH_OFB_MODE, 0, 0, 0},
    {0x10101008, NID_magma_cfb, 32, 1, 8, EVP_CIPH_CFB_MODE, 0, 0, 0},
    {0x10101008, NID_magma_ctr, 32, 1, 4, EVP_CIPH_CTR_MODE, 0, 0, 0},
    {0x10101008, NID_magma_ctr_acpkm, 32, 1, 4, EVP_CIPH_CTR_MODE, 0, 0, 0},
    {0x30000000, NID_magma_ctr_acpkm_omac, 32, 1, 12, EVP_CIPH_CTR_MODE, 0, 1, 1},
};
#define CIPHER_ROWS (sizeof(cipher_table) / sizeof(cipher_table[0]))

/* Each alias name is registered to point at an existing cipher name given as target. */
typedef struct cipher_alias {
    const char *alias;
    const char *target;
} cipher_alias;

static const cipher_alias cipher_aliases[] = {
    {"gost28147-cfb", "gost89"},
    {"gost28147-paramset_z-cbc", "gost89-cbc"},
    {"gost28147-paramset_a-cnt", "gost89-cnt"},
    {"gost28147-paramset_z-cnt", "gost89-cnt-12"},
    {"gost28147-paramset_z-ecb", "gost89-ecb"},
};
#define CIPHER_ALIASES (sizeof(cipher_aliases) / sizeof(cipher_aliases[0]))
#define ALIAS_TYPE (OBJ_NAME_TYPE_CIPHER_METH | OBJ_NAME_ALIAS)

/* Flags every row carries: the crypter handles IV, init, context set-up and copy. */
#define COMMON_FLAGS                                                                          \
    (EVP_CIPH_CUSTOM_IV | EVP_CIPH_ALWAYS_CALL_INIT | EVP_CIPH_CTRL_INIT | EVP_CIPH_CUSTOM_COPY)

/* Parallel arrays: cipher_meths[i] is the method for cipher_nids[i], for i below cipher_count.
   They are filled by create_ciphers and read by engine_ciphers. */
static int cipher_count = 0;
static int *cipher_nids = NULL;
static EVP_CIPHER **cipher_meths = NULL;

/* The crypter held in a context's cipher data, or NULL. */
static zv_eng_crypter *crypter_of(EVP_CIPHER_CTX *ctx)
{
    /* Returns NULL and raises an error for a null context, null cipher data, or a crypter with no
       rec. Each callback below therefore returns 0 on a context that EVP_CTRL_INIT did not set up. */
    zv_eng_crypter *c = ctx ? (zv_eng_crypter *)EVP_CIPHER_CTX_get_cipher_data(ctx) : NULL;
    if (c == NULL || c->rec == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return NULL;
    }
    return c;
}

static int cipher_init(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv,
                       int enc)
{
    zv_eng_crypter *c = crypter_of(ctx);
    /* init, update and the ASN.1 callbacks below all forward to the crypter's ops table. */
    return c ? c->ops->init(c, key, iv, enc) : 0;
}

static int cipher_operation(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in,
                            size_t len)
{
    zv_eng_crypter *c = crypter_of(ctx);
    return c ? c->ops->update(c, out, in, len) : 0;
}

static int cipher_cleanup(EVP_CIPHER_CTX *ctx)
{
    zv_eng_crypter *c = crypter_of(ctx);
    if (c == NULL)
        return 0;
    /* After release the slot is reset to the null crypter value, so the released crypter is not
       reached again through this context. */
    c->ops->release(c);
    *c = zv_eng_crypter_null();
    return 1;
}

static int cipher_param_to_asn1(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type)
{
    zv_eng_crypter *c = crypter_of(ctx);
    return c ? c->ops->param_to_asn1(c, type) : 0;
}

static int cipher_asn1_to_param(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type)
{
    zv_eng_crypter *c = crypter_of(ctx);
    return c ? c->ops->asn1_to_param(c, type) : 0;
}

static int cipher_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr)
{
    switch (type) {
    case EVP_CTRL_PBE_PRF_NID:
        *(int *)ptr = NID_id_tc26_hmac_gost_3411_2012_512;
        return 1;
    case EVP_CTRL_INIT: {
        /* Runs because of EVP_CIPH_CTRL_INIT when the context is set up. The slot holds no crypter
           yet, so crypter_of is bypassed and only the slot's presence is checked. */
        zv_eng_crypter *slot = (zv_eng_crypter *)EVP_CIPHER_CTX_get_cipher_data(ctx);
        if (slot == NULL) {
            ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
            return 0;
        }
        *slot = zv_eng_crypter_new(ctx);
        return slot->rec != NULL;
    }
    case EVP_CTRL_COPY: {
        EVP_CIPHER_CTX *dst = (EVP_CIPHER_CTX *)ptr;
        /* The source must hold a valid crypter and the destination must have a data slot,
           otherwise copying fails with 0. */
        zv_eng_crypter *src = crypter_of(ctx);
        zv_eng_crypter *slot = dst ? (zv_eng_crypter *)EVP_CIPHER_CTX_get_cipher_data(dst) : NULL;
        if (src == NULL)
            return 0;
        if (slot == NULL) {
            ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
            return 0;
        }
        /* The destination's data is a byte copy of ours: replace it by a clone. */
        *slot = src->ops->clone(src, dst);
        return slot->rec != NULL;
    }
    default: {
        zv_eng_crypter *c = crypter_of(ctx);
        return c ? c->ops->ctrl(c, type, arg, ptr) : 0;
    }
    }
}

static unsigned long row_flags(const cipher_row *row)
{
    /* Examples: magma_ctr_acpkm_omac gives CTR | COMMON_FLAGS | NO_PADDING | CUSTOM_CIPHER |
       CIPHER_WITH_MAC, while kuznyechik_cbc, with padding set, gives only CBC | COMMON_FLAGS. */
    unsigned long flags = (unsigned long)row->mode | COMMON_FLAGS;
    if (!row->padding)
        flags |= EVP_CIPH_NO_PADDING;
    if (row->custom)
        flags |= EVP_CIPH_FLAG_CUSTOM_CIPHER;
    if (row->with_mac)
        flags |= EVP_CIPH_FLAG_CIPHER_WITH_MAC;
    return flags;
}

static EVP_CIPHER *make_cipher(const cipher_row *row)
{
    EVP_CIPHER *c = EVP_CIPHER_meth_new(row->nid, row->block_size, row->key_len);
    if (c == NULL)
        return NULL;
    if (!EVP_CIPHER_meth_set_iv_length(c, row->iv_len) ||
        !EVP_CIPHER_meth_set_flags(c, row_flags(row)) ||
        !EVP_CIPHER_meth_set_init(c, cipher_init) ||
        !EVP_CIPHER_meth_set_do_cipher(c, cipher_operation) ||
        !EVP_CIPHER_meth_set_cleanup(c, cipher_cleanup) ||
        !EVP_CIPHER_meth_set_impl_ctx_size(c, sizeof(zv_eng_crypter)) ||
        !EVP_CIPHER_meth_set_set_asn1_params(c, cipher_param_to_asn1) ||
        !EVP_CIPHER_meth_set_get_asn1_params(c, cipher_asn1_to_param) ||
        !EVP_CIPHER_meth_set_ctrl(c, cipher_ctrl)) {
        /* If any setter fails, the half-built method is freed and NULL tells the caller to unwind. */
        EVP_CIPHER_meth_free(c);
        return NULL;
    }
    return c;
}

/* Removes the table names of the first n ciphers, last to first. */
static int remove_cipher_names(int n)
{
    int ok = 1;
    for (int i = n - 1; i >= 0; --i) {
        const char *sn = OBJ_nid2sn(cipher_nids[i]);
        const char *ln = OBJ_nid2ln(cipher_nids[i]);
        if (ln != NULL && !OBJ_NAME_remove(ln, OBJ_NAME_TYPE_CIPHER_METH))
            ok = 0;
        /* The short name is removed only when it differs from the long one, so one name is not
           removed twice. Failures are recorded but the loop goes on. */
        if (sn != NULL && (ln == NULL || strcmp(sn, ln) != 0) &&
            !OBJ_NAME_remove(sn, OBJ_NAME_TYPE_CIPHER_METH))
            ok = 0;
    }
    return ok;
}

static int remove_aliases(int n)
{
    int ok = 1;
    for (int i = n - 1; i >= 0; --i)
        if (!OBJ_NAME_remove(cipher_aliases[i].alias, ALIAS_TYPE))
            ok = 0;
    return ok;
}

/* Frees the first n ciphers (last to first) and the arrays and unhooks
 * them from the engine: 1, or 0 when the engine refuses. */
static int free_ciphers(ENGINE *e, int n)
{
    /* Only the first n methods are freed, then both arrays, and the shared state is reset to
       empty. The result of unhooking from the engine is what the function returns. */
    for (int i = n - 1; i >= 0; --i)
        EVP_CIPHER_meth_free(cipher_meths[i]);
    OPENSSL_free(cipher_meths);
    OPENSSL_free(cipher_nids);
    cipher_meths = NULL;
    cipher_nids = NULL;
    cipher_count = 0;
    return ENGINE_set_ciphers(e, NULL);
}

int create_ciphers(ENGINE *e)
{
    /* Hooks the lookup callback first. Each later failure undoes the earlier steps in reverse
       order. */
    if (!ENGINE_set_ciphers(e, engine_ciphers))
        return 0;

    const unsigned long version = OpenSSL_version_num();
    int n = 0;
    /* Counts the rows whose min_version is at most the running library's version; a newer-only row
       such as one marked 0x30000000 is skipped on an older library. */
    for (size_t i = 0; i < CIPHER_ROWS; ++i)
        if (cipher_table[i].min_version <= version)
            ++n;

    /* n ? n : 1 avoids a zero-byte allocation when no row qualifies. */
    cipher_nids = OPENSSL_malloc(sizeof(int) * (size_t)(n ? n : 1));
    cipher_meths = OPENSSL_malloc(sizeof(EVP_CIPHER *) * (size_t)(n ? n : 1));
    if (cipher_nids == NULL || cipher_meths == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        /* Frees whichever array was allocated and unhooks the callback. */
        free_ciphers(e, 0);
        return 0;
    }

    int made = 0;
    for (size_t i = 0; i < CIPHER_ROWS; ++i) {
        if (cipher_table[i].min_version > version)
            continue;
        cipher_nids[made] = cipher_table[i].nid;
        cipher_meths[made] = make_cipher(&cipher_table[i]);
        if (cipher_meths[made] == NULL) {
            free_ciphers(e, made);
            return 0;
        }
        ++made;
    }
    /* The count is set only once every method is built. */
    cipher_count = made;

    for (int i = 0; i < made; ++i) {
        if (!EVP_add_cipher(cipher_meths[i])) {
            /* If registration fails at i, only the names of ciphers 0..i-1 were added, so only
               those are removed. */
            remove_cipher_names(i);
            free_ciphers(e, made);
            return 0;
        }
    }

    for (size_t i = 0; i < CIPHER_ALIASES; ++i) {
        if (!OBJ_NAME_add(cipher_aliases[i].alias, ALIAS_TYPE, cipher_aliases[i].target)) {
            /* If alias i fails, aliases 0..i-1 are removed, then every cipher name, then the
               methods. */
            remove_aliases((int)i);
            remove_cipher_names(made);
            free_ciphers(e, made);
            return 0;
        }
    }
    return 1;
}

int destroy_ciphers(ENGINE *e)
{
    /* Every removal step runs even after one fails; the result is 0 if any step failed. */
    int ok = remove_aliases((int)CIPHER_ALIASES);
    if (cipher_nids != NULL && !remove_cipher_names(cipher_count))
        ok = 0;
    if (!free_ciphers(e, cipher_count))
        ok = 0;
    return ok;
}

int engine_ciphers(ENGINE *e, const EVP_CIPHER **cipher, const int **nids, int nid)
{
    (void)e;
    /* A null cipher asks for the list: the nid array and the count are returned. Otherwise the nid
       is looked up linearly; an unknown nid raises an error, sets *cipher to NULL and returns 0. */
    if (cipher == NULL) {
        *nids = cipher_nids;
        return cipher_count;
    }
    for (int i = 0; i < cipher_count; ++i) {
        if (cipher_nids[i] == nid) {
            *cipher = cipher_meths[i];
            return 1;
        }
    }
    ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
    *cipher = NULL;
    return 0;
}
