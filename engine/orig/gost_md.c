/* Hash digests: every context holds a digester in its digest data and hands
 * the work to it, so a context can be switched to hashing on tokens. */
#include "engine/orig/gost_md.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "engine/digests.h"
#include "engine/engine_errors.h"
#include "engine/engine_objects.h"

/* The base release frees only the record. Derived tables replace it to free what their record
   owns. */
static void digester_release(zv_eng_digester *self)
{
    if (self->rec == NULL)
        return;
    OPENSSL_free(self->rec);
    self->rec = NULL;
}

/* Other entries are left as the caller has them. The software table calls this first and then
   overrides all four operations. */
void zv_eng_digester_fill(zv_eng_digester_ops *t)
{
    t->release = digester_release;
}

ZV_ENG_TABLE_GETTER(zv_eng_digester_get_ops, zv_eng_digester_ops, zv_eng_digester_fill)

zv_eng_digester zv_eng_digester_null(void)
{
    /* The null digester has the base table and no record. clear always leaves a digester in this
       state. */
    zv_eng_digester d = {zv_eng_digester_get_ops(), NULL};
    return d;
}

/* Release runs only when there is a record and a table with a release entry. Otherwise the
   digester is just reset. */
void zv_eng_digester_clear(zv_eng_digester *self)
{
    if (self->rec != NULL && self->ops != NULL && self->ops->release != NULL)
        self->ops->release(self);
    *self = zv_eng_digester_null();
}

zv_eng_digester *zv_eng_md_ctx_digester(EVP_MD_CTX *ctx)
{
    /* The digester pair is stored directly in the context's digest data, which is sized to one
       zv_eng_digester. */
    return ctx ? (zv_eng_digester *)EVP_MD_CTX_get0_md_data(ctx) : NULL;
}

/* The digester of ctx when it can run an operation; raises wrong_context. */
static zv_eng_digester *live_digester(EVP_MD_CTX *ctx)
{
    zv_eng_digester *d = zv_eng_md_ctx_digester(ctx);
    /* A NULL record means init has not run or failed, or that a copy had nothing to clone. */
    if (d == NULL || d->rec == NULL || d->ops == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return NULL;
    }
    return d;
}

static int ctx_nid(const EVP_MD_CTX *ctx)
{
    return EVP_MD_get_type(EVP_MD_CTX_get0_md(ctx));
}

static int digest_init(EVP_MD_CTX *ctx)
{
    zv_eng_digester *d = zv_eng_md_ctx_digester(ctx);
    if (d == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return 0;
    }
    /* Releases whatever an earlier init left before a new software digester replaces it. Init
       therefore restarts the hash instead of leaking it. */
    zv_eng_digester_clear(d);
    *d = zv_eng_soft_digester_new(ctx_nid(ctx));
    return d->rec != NULL;
}

static int digest_update(EVP_MD_CTX *ctx, const void *data, size_t count)
{
    zv_eng_digester *d = live_digester(ctx);
    if (d == NULL || d->ops->update == NULL)
        return 0;
    return d->ops->update(d, data, count);
}

static int digest_final(EVP_MD_CTX *ctx, unsigned char *md)
{
    zv_eng_digester *d = live_digester(ctx);
    if (d == NULL || d->ops->final == NULL)
        return 0;
    /* The output length passed to the digester is the EVP_MD's result size. */
    return d->ops->final(d, md, (size_t)EVP_MD_get_size(EVP_MD_CTX_get0_md(ctx)));
}

static int digest_copy(EVP_MD_CTX *to, const EVP_MD_CTX *from)
{
    zv_eng_digester *src = zv_eng_md_ctx_digester((EVP_MD_CTX *)from);
    if (src == NULL)
        return 1;
    zv_eng_digester *dst = zv_eng_md_ctx_digester(to);
    if (dst == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return 0;
    }
    /* OpenSSL has byte-copied the source's pair here: it must not be released. */
    *dst = zv_eng_digester_null();
    /* A source with no record or no clone entry leaves the destination as the null digester. The
       copy still succeeds, and later operations on the copy raise wrong_context. */
    if (src->rec == NULL || src->ops == NULL || src->ops->clone == NULL)
        return 1;
    *dst = src->ops->clone(src);
    return dst->rec != NULL;
}

static int digest_cleanup(EVP_MD_CTX *ctx)
{
    zv_eng_digester *d = zv_eng_md_ctx_digester(ctx);
    if (d != NULL)
        zv_eng_digester_clear(d);
    return 1;
}

/* A new copy of the S/MIME micalg name of a GOST R 34.11-2012 digest. */
static char *get1_micalg_string(int nid)
{
    /* Any NID other than the 512-bit digest gets the 256-bit name. */
    const char *name = nid == NID_id_GostR3411_2012_512 ? "gostr3411-2012-512" : "gostr3411-2012-256";
    size_t size = strlen(name) + 1;
    char *copy = OPENSSL_malloc(size);
    if (copy == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return NULL;
    }
    memcpy(copy, name, size);
    return copy;
}

static int digest_ctrl(EVP_MD_CTX *ctx, int type, int p1, void *p2)
{
    (void)p1;
    /* Only the micalg request with an output pointer is served. The caller receives a new string
       allocated with OPENSSL_malloc. */
    if (type == EVP_MD_CTRL_MICALG && p2 != NULL) {
        char *name = get1_micalg_string(ctx_nid(ctx));
        *(char **)p2 = name;
        return name != NULL;
    }
    ZV_ENG_RAISE(ZV_ENG_R_UNSUPPORTED_CTRL_CMD);
    return -1;
}

EVP_MD *zv_eng_hash_md_new(int nid, int size, uint64_t block, int with_micalg)
{
    EVP_MD *md = EVP_MD_meth_new(nid, NID_undef);
    if (md == NULL)
        return NULL;
    /* The digest data is sized to one zv_eng_digester. The control is installed only with
       with_micalg, so other hash digests have no ctrl at all. */
    if (!EVP_MD_meth_set_result_size(md, size) ||
        !EVP_MD_meth_set_input_blocksize(md, (int)block) ||
        !EVP_MD_meth_set_app_datasize(md, sizeof(zv_eng_digester)) ||
        !EVP_MD_meth_set_init(md, digest_init) ||
        !EVP_MD_meth_set_update(md, digest_update) ||
        !EVP_MD_meth_set_final(md, digest_final) ||
        !EVP_MD_meth_set_copy(md, digest_copy) ||
        !EVP_MD_meth_set_cleanup(md, digest_cleanup) ||
        (with_micalg && !EVP_MD_meth_set_ctrl(md, digest_ctrl))) {
        EVP_MD_meth_free(md);
        return NULL;
    }
    return md;
}
