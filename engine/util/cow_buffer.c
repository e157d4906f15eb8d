/*
 * Implements the copy-on-write byte buffer behind the engine's ops table: each holder owns a small
 * record pointing at a reference-counted block that keeps its header and bytes in one allocation.
 * Clone adds a reference to the same block, and release drops one and frees the block when the
 * count reaches zero. Add grows in place a block that only this holder references, and first
 * copies a shared block into a new private one. An empty buffer has a record but no block, so data
 * and size report NULL and 0 until the first add.
 */
#include "engine/util/cow_buffer.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/engine_errors.h"
#include "engine/engine_objects.h"

/* Fills the ops table that every buffer made here carries, in the slot order of
   zv_eng_cow_buffer_ops. */
static void cow_fill(zv_eng_cow_buffer_ops *t)
{
    t->release = zv_eng_cow_buffer_release;
    t->clone = zv_eng_cow_buffer_clone;
    t->data = zv_eng_cow_buffer_data;
    t->size = zv_eng_cow_buffer_size;
    t->add = zv_eng_cow_buffer_add;
}

ZV_ENG_TABLE_GETTER(zv_eng_cow_buffer_get_ops, zv_eng_cow_buffer_ops, cow_fill)

static uint64_t grown_capacity(uint64_t capacity, uint64_t needed)
{
    /* Doubles until the need is met: with a start of 16 and a need of 40 the capacity goes 16, 32,
       64. */
    while (capacity < needed)
        capacity *= 2;
    return capacity;
}

static zv_eng_cow_block *block_new(uint64_t needed)
{
    const uint64_t capacity = grown_capacity(16, needed);
    /* Header and data share one allocation, which is why growing reallocates the whole block. */
    zv_eng_cow_block *block = OPENSSL_malloc(sizeof(*block) + capacity);
    if (block == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        return NULL;
    }
    /* The creator holds the only reference, and length starts at 0 whatever capacity was reserved. */
    block->refs = 1;
    block->length = 0;
    block->capacity = capacity;
    return block;
}

static void block_unref(zv_eng_cow_block *block)
{
    /* The acquire-release decrement makes the last holder see every other holder's writes before
       it frees the block. */
    if (block != NULL && __atomic_sub_fetch(&block->refs, 1, __ATOMIC_ACQ_REL) == 0)
        OPENSSL_free(block);
}

zv_eng_cow_buffer zv_eng_cow_buffer_null(void)
{
    zv_eng_cow_buffer empty = {zv_eng_cow_buffer_get_ops(), NULL};
    return empty;
}

zv_eng_cow_buffer zv_eng_cow_buffer_new(void)
{
    zv_eng_cow_buffer b = zv_eng_cow_buffer_null();
    if (b.ops == NULL)
        return b;
    /* The record is zeroed, so the new buffer starts with no block. */
    b.rec = OPENSSL_zalloc(sizeof(*b.rec));
    if (b.rec == NULL)
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
    return b;
}

void zv_eng_cow_buffer_release(zv_eng_cow_buffer *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    block_unref(self->rec->block);
    OPENSSL_free(self->rec);
    /* Clearing rec makes a second release, or a later data or size call, treat the buffer as
       empty. */
    self->rec = NULL;
}

zv_eng_cow_buffer zv_eng_cow_buffer_clone(const zv_eng_cow_buffer *self)
{
    zv_eng_cow_buffer copy = zv_eng_cow_buffer_new();
    /* A failed allocation returns the empty object, and cloning an empty buffer yields a fresh
       holder with no block. */
    if (copy.rec == NULL || self->rec == NULL)
        return copy;
    zv_eng_cow_block *block = self->rec->block;
    if (block != NULL)
        __atomic_add_fetch(&block->refs, 1, __ATOMIC_RELAXED);
    copy.rec->block = block;
    return copy;
}

const unsigned char *zv_eng_cow_buffer_data(const zv_eng_cow_buffer *self)
{
    return self->rec != NULL && self->rec->block != NULL ? self->rec->block->data : NULL;
}

size_t zv_eng_cow_buffer_size(const zv_eng_cow_buffer *self)
{
    return self->rec != NULL && self->rec->block != NULL ? (size_t)self->rec->block->length : 0;
}

int zv_eng_cow_buffer_add(zv_eng_cow_buffer *self, const unsigned char *bytes, size_t n)
{
    if (self->rec == NULL)
        return 0;
    zv_eng_cow_block *block = self->rec->block;
    if (block == NULL) {
        /* The first append reserves at least 16 bytes, so even for n of 0 a block of length 0 is
           created. */
        block = block_new(n);
        if (block == NULL)
            return 0;
    } else if (__atomic_load_n(&block->refs, __ATOMIC_ACQUIRE) != 1) {
        /* Shared: the other holders keep the old bytes. */
        zv_eng_cow_block *copy = block_new(block->length + n);
        if (copy == NULL)
            return 0;
        memcpy(copy->data, block->data, block->length);
        copy->length = block->length;
        /* Drops only this holder's reference; the other holders keep the old block. */
        block_unref(block);
        block = copy;
    } else if (block->capacity < block->length + n) {
        /* Only a block with a single reference is reallocated, so no other holder keeps a pointer
           that realloc may move. */
        const uint64_t capacity = grown_capacity(block->capacity, block->length + n);
        zv_eng_cow_block *grown = OPENSSL_realloc(block, sizeof(*block) + capacity);
        if (grown == NULL) {
            ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
            return 0;
        }
        grown->capacity = capacity;
        block = grown;
    }
    /* Skipping the copy for n of 0 lets bytes be NULL then. */
    if (n > 0)
        memcpy(block->data + block->length, bytes, n);
    block->length += n;
    /* Stored last, so every failure above returns with the holder's old block still in place. */
    self->rec->block = block;
    return 1;
}
