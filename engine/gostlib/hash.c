/* The hash object: one kind's state and functions, chosen at creation. */
#include <string.h>

#include "engine/gostlib/ctx_internal.h"
#include "engine/gostlib/hash_internal.h"
#include "engine/gostlib/zv_crypt_hash.h"

/* Per-kind row of sizes and functions. make_hash copies the function pointers into each object, so
   later calls dispatch through the object without a table lookup. */
typedef struct hash_kind_info {
    size_t state_size;
    size_t digest_size;
    zv_crypt_hash_reset_fn reset;
    zv_crypt_hash_update_fn update;
    zv_crypt_hash_final_fn final;
} hash_kind_info;

/* Entries are placed by designated initialisers indexed by the kind constant, so an entry's index,
   not its order here, ties it to its kind. Both GOST94 kinds share update and final and differ
   only in reset. */
static const hash_kind_info hash_kinds[] = {
    [ZV_CRYPT_HASH_GOST94] = {sizeof(zv_crypt_gosthash94_state), 32, zv_crypt_gosthash94_reset,
                              zv_crypt_gosthash94_update, zv_crypt_gosthash94_final},
    [ZV_CRYPT_HASH_STREEBOG256] = {sizeof(zv_crypt_streebog_state), 32, zv_crypt_streebog256_reset,
                                   zv_crypt_streebog_update, zv_crypt_streebog256_final},
    [ZV_CRYPT_HASH_STREEBOG512] = {sizeof(zv_crypt_streebog_state), 64, zv_crypt_streebog512_reset,
                                   zv_crypt_streebog_update, zv_crypt_streebog512_final},
    [ZV_CRYPT_HASH_GOST94_TEST] = {sizeof(zv_crypt_gosthash94_state), 32,
                                   zv_crypt_gosthash94_test_reset, zv_crypt_gosthash94_update,
                                   zv_crypt_gosthash94_final},
};

static const hash_kind_info *kind_info(uint32_t kind)
{
    /* Bounds the kind by the table's element count. Any value at or past the end yields NULL,
       which each caller turns into an error, a zero or an early return. */
    return kind < sizeof(hash_kinds) / sizeof(hash_kinds[0]) ? &hash_kinds[kind] : NULL;
}

size_t zv_crypt_hash_size(uint32_t kind)
{
    const hash_kind_info *info = kind_info(kind);
    /* Unknown kinds report a size of 0. */
    return info != NULL ? info->digest_size : 0;
}

/* A new object of the kind with an unset state. */
static zv_crypt_status make_hash(zv_crypt_ctx *ctx, uint32_t kind, zv_crypt_hash **out)
{
    const hash_kind_info *info = kind_info(kind);
    if (info == NULL)
        return ZV_CRYPT_E_BAD_ALG;

    /* The object and its state are two allocations from the context. The state is not reset here,
       so zv_crypt_hash_reset must run before any update. */
    zv_crypt_hash *h = zv_crypt_mem_alloc(ctx, sizeof(*h));
    if (h == NULL)
        return ZV_CRYPT_E_NO_MEMORY;
    h->state = zv_crypt_mem_alloc(ctx, info->state_size);
    if (h->state == NULL) {
        /* When the state allocation fails, the object is freed alone, so the failure leaves
           nothing allocated. */
        zv_crypt_mem_free(ctx, h);
        return ZV_CRYPT_E_NO_MEMORY;
    }
    h->ctx = ctx;
    h->kind = kind;
    h->reset = info->reset;
    h->update = info->update;
    h->final = info->final;
    h->digest_size = info->digest_size;
    *out = h;
    return ZV_CRYPT_OK;
}

zv_crypt_status zv_crypt_hash_new(zv_crypt_ctx *ctx, uint32_t kind, zv_crypt_hash **out)
{
    if (ctx == NULL || out == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    return make_hash(ctx, kind, out);
}

zv_crypt_status zv_crypt_hash_copy(const zv_crypt_hash *src, zv_crypt_hash **dst)
{
    /* Refuses when *dst already names the source object, so dst must hold a readable pointer on
       entry. */
    if (src == NULL || dst == NULL || *dst == src)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    zv_crypt_hash *copy;
    zv_crypt_status status = make_hash(src->ctx, src->kind, &copy);
    if (status != ZV_CRYPT_OK)
        return status;
    /* A raw byte copy of the state, buffered tail included, lets the copy carry on with the same
       message independently. The GOST94 state's S-box pointer is copied as a pointer to the shared
       tables. */
    memcpy(copy->state, src->state, kind_info(src->kind)->state_size);
    *dst = copy;
    return ZV_CRYPT_OK;
}

void zv_crypt_hash_free(zv_crypt_hash *h)
{
    if (h == NULL)
        return;
    /* The state is wiped before it is freed. The kind was accepted by make_hash, so the lookup
       finds its size. */
    const hash_kind_info *info = kind_info(h->kind);
    if (info != NULL)
        zv_crypt_wipe(h->state, info->state_size);
    zv_crypt_mem_free(h->ctx, h->state);
    zv_crypt_mem_free(h->ctx, h);
}

uint32_t zv_crypt_hash_kind(const zv_crypt_hash *h)
{
    return h != NULL ? h->kind : 0;
}

zv_crypt_status zv_crypt_hash_reset(zv_crypt_hash *h)
{
    if (h == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    h->reset(h->state);
    return ZV_CRYPT_OK;
}

void zv_crypt_hash_update(zv_crypt_hash *h, const uint8_t *data, size_t len)
{
    /* Null data or a zero length is a silent no-op, so a kind's update never receives an empty
       call. */
    if (h == NULL || data == NULL || len == 0)
        return;
    h->update(h->state, data, len);
}

zv_crypt_status zv_crypt_hash_final(zv_crypt_hash *h, uint8_t *out, size_t *len)
{
    if (h == NULL || len == NULL)
        return ZV_CRYPT_E_INVALID_ARGUMENT;
    /* Two-call protocol: *len carries the caller's room in and the digest size out. With out NULL
       only the size is reported. With too little room the state is left untouched: Streebog-512
       with *len = 32 sets *len to 64 and fails. A successful final zeroes the state, so a reset is
       needed before reuse. */
    size_t room = *len;
    *len = h->digest_size;
    if (out == NULL)
        return ZV_CRYPT_OK;
    if (room < h->digest_size)
        return ZV_CRYPT_E_INVALID_LENGTH;
    h->final(h->state, out);
    return ZV_CRYPT_OK;
}

void zv_crypt_hash_oneshot(uint32_t kind, const uint8_t *data, size_t len, uint8_t *out)
{
    const hash_kind_info *info = kind_info(kind);
    if (info == NULL || out == NULL)
        return;
    /* The stack union is as large as the bigger of the two state types, which covers every kind in
       hash_kinds. The kind's final zeroes it before return. */
    union {
        zv_crypt_streebog_state streebog;
        zv_crypt_gosthash94_state gosthash94;
    } state;
    info->reset(&state);
    if (data != NULL && len > 0)
        info->update(&state, data, len);
    info->final(&state, out);
}

void zv_crypt_hash_absorb(void *state, void (*process)(void *state, const uint8_t *block), uint8_t *buffer,
                          size_t *buffered, size_t block_len, const uint8_t *data, size_t len)
{
    /* Fills the partial block first and returns without processing if the data ends before it is
       full; *buffered must be below block_len on entry. Example with block_len 32: buffered 20 and
       len 50 takes 12 bytes and processes the buffer. It then runs one 32-byte block straight from
       data and keeps the last 6 bytes. */
    if (*buffered > 0) {
        size_t take = block_len - *buffered;
        if (take > len)
            take = len;
        memcpy(buffer + *buffered, data, take);
        *buffered += take;
        data += take;
        len -= take;
        if (*buffered < block_len)
            return;
        process(state, buffer);
        *buffered = 0;
    }
    /* Whole blocks go to process directly from the caller's data, with no copy. */
    for (; len >= block_len; data += block_len, len -= block_len)
        process(state, data);
    /* The remainder is shorter than block_len, so it fits the buffer and becomes the new fill. */
    memcpy(buffer, data, len);
    *buffered = len;
}
