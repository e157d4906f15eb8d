/*
 * Hashes on tokens. The digester runs no hash while data arrives: updates only append to a
 * copy-on-write buffer. A session is added to the digester as one dealer per session. At final,
 * each dealer digests the whole buffer; the first result is the output and the others must equal
 * it. zv_eng_md_add1_p11_session turns the digester of an EVP digest context into this kind,
 * keeping the context's NID, then adds the session. Sessions must be added before final, because
 * final with no dealers returns 1 without writing out.
 */
#include "engine/hard/digester.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/engine_api.h"
#include "engine/engine_errors.h"
#include "engine/engine_objects.h"

/* zv_eng_md_add1_p11_session recognises a digester of this kind by comparing its ops with
   &ops->base of this table. */
static void hard_digester_fill(zv_eng_hard_digester_ops *t)
{
    t->base.release = zv_eng_hard_digester_release;
    t->base.clone = zv_eng_hard_digester_copy;
    t->base.update = zv_eng_hard_digester_update;
    t->base.final = zv_eng_hard_digester_final;
    t->add1_p11_sess = zv_eng_hard_digester_add1_p11_sess;
}

ZV_ENG_TABLE_GETTER(zv_eng_hard_digester_get_ops, zv_eng_hard_digester_ops, hard_digester_fill)

static zv_eng_hard_digester_rec *hard_rec(const zv_eng_digester *self)
{
    return (zv_eng_hard_digester_rec *)self->rec;
}

zv_eng_digester zv_eng_hard_digester_new(int nid)
{
    zv_eng_digester digester = zv_eng_digester_null();
    const zv_eng_hard_digester_ops *ops = zv_eng_hard_digester_get_ops();
    if (ops == NULL)
        return digester;
    zv_eng_hard_digester_rec *rec = OPENSSL_zalloc(sizeof *rec);
    if (rec == NULL)
        return digester;
    /* If the buffer cannot be made, the record is freed and the empty digester is returned. */
    rec->data = zv_eng_cow_buffer_new();
    if (rec->data.rec == NULL) {
        OPENSSL_free(rec);
        return digester;
    }
    rec->nid = nid;
    /* ops points at the base member, so hard_rec's cast back to the full record stays valid. */
    digester.ops = &ops->base;
    digester.rec = (zv_eng_digester_rec *)rec;
    return digester;
}

void zv_eng_hard_digester_release(zv_eng_digester *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    zv_eng_hard_digester_rec *rec = hard_rec(self);
    /* Only slots below count hold dealers; slots from count up to capacity were never filled. */
    for (size_t i = 0; i < rec->count; ++i)
        zv_eng_p11_dealer_release(&rec->dealers[i]);
    OPENSSL_free(rec->dealers);
    zv_eng_cow_buffer_release(&rec->data);
    OPENSSL_free(rec);
    self->rec = NULL;
}

zv_eng_digester zv_eng_hard_digester_copy(const zv_eng_digester *self)
{
    const zv_eng_hard_digester_rec *from = hard_rec(self);
    zv_eng_digester copy = zv_eng_hard_digester_new(from->nid);
    if (copy.rec == NULL)
        return copy;
    zv_eng_hard_digester_rec *to = hard_rec(&copy);
    zv_eng_cow_buffer data = zv_eng_cow_buffer_clone(&from->data);
    /* The array is sized to exactly count, which then becomes the copy's capacity. */
    to->dealers = from->count > 0 ? OPENSSL_zalloc(from->count * sizeof *to->dealers) : NULL;
    if (data.rec == NULL || (from->count > 0 && to->dealers == NULL)) {
        zv_eng_cow_buffer_release(&data);
        zv_eng_hard_digester_release(&copy);
        return zv_eng_digester_null();
    }
    /* Releases the empty buffer that zv_eng_hard_digester_new made before putting the clone in its
       place. */
    zv_eng_cow_buffer_release(&to->data);
    to->data = data;
    to->capacity = from->count;
    for (size_t i = 0; i < from->count; ++i) {
        to->dealers[i] = zv_eng_p11_dealer_dup(&from->dealers[i]);
        if (to->dealers[i].rec == NULL) {
            zv_eng_hard_digester_release(&copy);
            return zv_eng_digester_null();
        }
        /* count grows after each successful dup, so a failure releases only the dealers made so
           far. */
        to->count = i + 1;
    }
    return copy;
}

int zv_eng_hard_digester_update(zv_eng_digester *self, const void *data, size_t len)
{
    return zv_eng_cow_buffer_add(&hard_rec(self)->data, data, len);
}

int zv_eng_hard_digester_final(zv_eng_digester *self, unsigned char *out, size_t md_size)
{
    zv_eng_hard_digester_rec *rec = hard_rec(self);
    const unsigned char *data = zv_eng_cow_buffer_data(&rec->data);
    const size_t len = zv_eng_cow_buffer_size(&rec->data);
    /* An empty buffer may give a NULL data pointer; a one-byte placeholder is passed instead, with
       length 0. */
    static const unsigned char nothing[1] = {0};
    unsigned char scratch[64];
    /* md_size is capped at 64, the size of scratch, so at most 64 bytes are copied or compared. */
    if (md_size > sizeof scratch)
        md_size = sizeof scratch;
    for (size_t i = 0; i < rec->count; ++i) {
        if (!zv_eng_p11_dealer_digest(&rec->dealers[i], rec->nid, data != NULL ? data : nothing, len, scratch,
                                      sizeof scratch))
            return 0;
        /* The first dealer's digest becomes the output, and each later one is compared with it
           over md_size bytes. */
        if (i == 0) {
            memcpy(out, scratch, md_size);
        } else if (memcmp(out, scratch, md_size) != 0) {
            ZV_ENG_RAISE(ZV_ENG_R_WRONG_DATA_FROM_TOKEN);
            return 0;
        }
    }
    return 1;
}

int zv_eng_hard_digester_add1_p11_sess(zv_eng_digester *self, const zv_eng_p11_session *sess)
{
    zv_eng_hard_digester_rec *rec = hard_rec(self);
    zv_eng_p11_dealer dealer = zv_eng_p11_dealer_new(sess);
    if (dealer.rec == NULL)
        return 0;
    if (rec->count == rec->capacity) {
        /* Capacity grows 0, 1, 2, 4 and so on. */
        const size_t capacity = rec->capacity == 0 ? 1 : 2 * rec->capacity;
        zv_eng_p11_dealer *dealers = OPENSSL_realloc(rec->dealers, capacity * sizeof *dealers);
        /* On failure the old array stays in rec->dealers, and the new dealer is released. */
        if (dealers == NULL) {
            zv_eng_p11_dealer_release(&dealer);
            ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
            return 0;
        }
        rec->dealers = dealers;
        rec->capacity = capacity;
    }
    rec->dealers[rec->count++] = dealer;
    return 1;
}

int zv_eng_md_add1_p11_session(EVP_MD_CTX *ctx, zv_eng_p11_sess *sess)
{
    zv_eng_digester *held = ctx != NULL ? zv_eng_md_ctx_digester(ctx) : NULL;
    if (held == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CONTEXT);
        return 0;
    }
    const zv_eng_hard_digester_ops *ops = zv_eng_hard_digester_get_ops();
    if (ops == NULL)
        return 0;
    const zv_eng_p11_session session = zv_eng_p11_sess_from_rec(sess);
    /* A missing record or another ops table is replaced by a hard digester for the context's NID. */
    if (held->rec == NULL || held->ops != &ops->base) {
        /* What a software digester has hashed so far is dropped. */
        zv_eng_digester_clear(held);
        zv_eng_digester made = zv_eng_hard_digester_new(EVP_MD_get_type(EVP_MD_CTX_get0_md(ctx)));
        if (made.rec == NULL)
            return 0;
        *held = made;
    }
    /* The call goes through the table slot, which holds zv_eng_hard_digester_add1_p11_sess. */
    return ops->add1_p11_sess(held, &session);
}
