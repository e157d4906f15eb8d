/* The engine's GOST digests (GOST R 34.11-94, GOST R 34.11-2012 256/512) and
 * GOST MACs (GOST 28147-89 MAC, Magma and Kuznyechik OMAC) as EVP_MDs,
 * offered through the ENGINE digests callback and OpenSSL's digest name
 * table. Also the digester: the engine object a hash digest context holds. */
#ifndef ZV_ENGINE_DIGESTS_H
#define ZV_ENGINE_DIGESTS_H

#include <stddef.h>

#include <openssl/engine.h>
#include <openssl/evp.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Makes every digest the running OpenSSL admits, installs the ENGINE
 * callback and registers the names. 1, or 0 with nothing left. */
int create_digests(ENGINE *e);

/* Removes the names, frees the digests and resets the callback; 1 only when
 * every removal succeeded. */
int destroy_digests(ENGINE *e);

/* The ENGINE digests callback: md NULL lists the NIDs and returns their
 * count; else the NID's EVP_MD and 1 (an unknown NID: 0). */
int engine_digests(ENGINE *e, const EVP_MD **md, const int **nids, int nid);

/* Digester (engine/engine_objects.h): computes one digest for a hash digest
 * context. The digest data of such a context (EVP_MD_CTX_md_data, 16 bytes)
 * is one zv_eng_digester. The base record has no fields: a derived class
 * casts its own record to zv_eng_digester_rec. */
typedef struct zv_eng_digester zv_eng_digester;
typedef struct zv_eng_digester_rec zv_eng_digester_rec;

typedef struct zv_eng_digester_ops {
    void (*release)(zv_eng_digester *self);                                /* 0 */
    zv_eng_digester (*clone)(const zv_eng_digester *self);                 /* 1: empty on failure */
    int (*update)(zv_eng_digester *self, const void *data, size_t len);    /* 2 */
    int (*final)(zv_eng_digester *self, unsigned char *out, size_t len);   /* 3 */
} zv_eng_digester_ops;

struct zv_eng_digester {
    const zv_eng_digester_ops *ops;
    zv_eng_digester_rec *rec;
};

/* The base table: only release is set (it frees the record). A derived
 * class's filler runs zv_eng_digester_fill on its base table first (it takes
 * no lock, so it is safe inside the derived table's getter). */
const zv_eng_digester_ops *zv_eng_digester_get_ops(void);
void zv_eng_digester_fill(zv_eng_digester_ops *t);
/* The empty digester {base table, NULL}. */
zv_eng_digester zv_eng_digester_null(void);
/* Releases through slot 0 and leaves the empty digester; an empty one (or a
 * zero-filled pair) is left as it is. */
void zv_eng_digester_clear(zv_eng_digester *self);

/* The digester held by a hash digest context of this engine, or NULL when
 * the context has no digest data. */
zv_eng_digester *zv_eng_md_ctx_digester(EVP_MD_CTX *ctx);

/* A digester computing in the software library for a digest NID (809 GOST
 * R 34.11-94, 983 Streebog-512, anything else Streebog-256); the empty one
 * with the reason raised on failure. */
zv_eng_digester zv_eng_soft_digester_new(int nid);

#ifdef __cplusplus
}
#endif

#endif
