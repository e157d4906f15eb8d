/* The engine's GOST digests and MAC digests: one EVP_MD per table row,
 * offered through the ENGINE digests callback and OpenSSL's name table. */
#include "engine/digests.h"

#include <stdint.h>
#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "engine/engine_errors.h"
#include "engine/orig/gost_md.h"

/* The kind chooses the constructor. MAC digests go to zv_eng_mac_md_new and both hash kinds to
   zv_eng_hash_md_new, where the MICALG kind passes true as the last argument. */
typedef enum digest_kind { HASH_DIGEST, HASH_DIGEST_MICALG, MAC_DIGEST } digest_kind;

/* One digest: the lowest OpenSSL_version_num() that offers it, its NID, output size and block
   size. */
typedef struct digest_row {
    uint64_t min_version;
    int nid;
    int size;
    uint64_t block;
    digest_kind kind;
} digest_row;

/* Rows whose min_version is above the running library are skipped, so the NID list can be shorter
   than the table. */
static const digest_row digest_table[] = {
    {0x10000001, NID_id_GostR3411_94, 32, 32, HASH_DIGEST},
    {0x10100001, NID_id_GostR3411_2012_256, 32, 64, HASH_DIGEST_MICALG},
    {0x10100001, NID_id_GostR3411_2012_512, 64, 64, HASH_DIGEST_MICALG},
    {0x10000001, NID_id_Gost28147_89_MAC, 4, 8, MAC_DIGEST},
    {0x10100001, NID_gost_mac_12, 4, 8, MAC_DIGEST},
    {0x10100001, NID_kuznyechik_mac, 16, 16, MAC_DIGEST},
    {0x10101008, NID_magma_mac, 8, 8, MAC_DIGEST},
};

#define DIGEST_ROWS (sizeof digest_table / sizeof digest_table[0])

/* Set by create_digests and reset by free_digests. digest_nids[i] and digest_meths[i] describe the
   same digest, and engine_digests hands digest_nids out directly. */
static int digest_count = 0;
static int *digest_nids = NULL;
static EVP_MD **digest_meths = NULL;

static EVP_MD *make_digest(const digest_row *row)
{
    if (row->kind == MAC_DIGEST)
        return zv_eng_mac_md_new(row->nid);
    return zv_eng_hash_md_new(row->nid, row->size, row->block, row->kind == HASH_DIGEST_MICALG);
}

/* Removes the table names of the first n digests, last to first. */
static int remove_digest_names(int n)
{
    int ok = 1;
    for (int i = n - 1; i >= 0; --i) {
        const char *sn = OBJ_nid2sn(digest_nids[i]);
        const char *ln = OBJ_nid2ln(digest_nids[i]);
        if (ln != NULL && !OBJ_NAME_remove(ln, OBJ_NAME_TYPE_MD_METH))
            ok = 0;
        /* A short name equal to the long name was already removed as the long name, so it is
           removed only when it differs. A failed removal is recorded, but the loop goes on. */
        if (sn != NULL && (ln == NULL || strcmp(sn, ln) != 0) && !OBJ_NAME_remove(sn, OBJ_NAME_TYPE_MD_METH))
            ok = 0;
    }
    return ok;
}

/* Frees the first n digests (last to first) and the arrays; resets the callback. */
static int free_digests(ENGINE *e, int n)
{
    for (int i = n - 1; i >= 0; --i)
        EVP_MD_meth_free(digest_meths[i]);
    OPENSSL_free(digest_meths);
    OPENSSL_free(digest_nids);
    digest_meths = NULL;
    digest_nids = NULL;
    digest_count = 0;
    /* The result of resetting the callback is what free_digests returns. */
    return ENGINE_set_digests(e, NULL);
}

int create_digests(ENGINE *e)
{
    /* The callback is installed first, so every failure below can undo it through free_digests. */
    if (!ENGINE_set_digests(e, engine_digests))
        return 0;
    const unsigned long version = OpenSSL_version_num();
    int n = 0;
    for (size_t i = 0; i < DIGEST_ROWS; ++i)
        if (digest_table[i].min_version <= version)
            ++n;
    /* At least one element is allocated, so that zero admitted rows is not mistaken for an
       allocation failure. */
    digest_nids = OPENSSL_malloc(sizeof(int) * (size_t)(n ? n : 1));
    digest_meths = OPENSSL_malloc(sizeof(EVP_MD *) * (size_t)(n ? n : 1));
    if (digest_nids == NULL || digest_meths == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        free_digests(e, 0);
        return 0;
    }
    int made = 0;
    for (size_t i = 0; i < DIGEST_ROWS; ++i) {
        if (digest_table[i].min_version > version)
            continue;
        digest_nids[made] = digest_table[i].nid;
        digest_meths[made] = make_digest(&digest_table[i]);
        if (digest_meths[made] == NULL) {
            ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
            /* Only the digests made so far are freed; no names have been added yet. */
            free_digests(e, made);
            return 0;
        }
        ++made;
    }
    /* Set before any name is added, so destroy_digests later sees every digest made. */
    digest_count = made;
    for (int i = 0; i < made; ++i) {
        if (!EVP_add_digest(digest_meths[i])) {
            /* Names of digests 0 to i-1 were added and are removed again; digest i is the one that
               failed. */
            remove_digest_names(i);
            free_digests(e, made);
            return 0;
        }
    }
    return 1;
}

int destroy_digests(ENGINE *e)
{
    int ok = remove_digest_names(digest_count);
    if (!free_digests(e, digest_count))
        ok = 0;
    return ok;
}

int engine_digests(ENGINE *e, const EVP_MD **md, const int **nids, int nid)
{
    (void)e;
    if (md == NULL) {
        if (nids != NULL)
            *nids = digest_nids;
        return digest_count;
    }
    /* Linear search over the admitted NIDs. An unknown NID sets *md to NULL. */
    for (int i = 0; i < digest_count; ++i) {
        if (digest_nids[i] == nid) {
            *md = digest_meths[i];
            return 1;
        }
    }
    *md = NULL;
    ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
}
