/* A copy-on-write byte buffer: clones share one reference-counted block, and
 * the bytes are copied only when a sharer appends. Engine object model
 * (engine/engine_objects.h). One holder must not be used from two threads at
 * once; holders sharing a block may live in different threads. */
#ifndef ZV_ENGINE_UTIL_COW_BUFFER_H
#define ZV_ENGINE_UTIL_COW_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zv_eng_cow_buffer zv_eng_cow_buffer;

/* The shared block, allocated in one piece with its bytes. */
typedef struct zv_eng_cow_block {
    int32_t refs;
    uint64_t length;
    uint64_t capacity;
    unsigned char data[];
} zv_eng_cow_block;

/* The holder: null block while the buffer is empty. */
typedef struct zv_eng_cow_buffer_rec {
    zv_eng_cow_block *block;
} zv_eng_cow_buffer_rec;

typedef struct zv_eng_cow_buffer_ops {
    void (*release)(zv_eng_cow_buffer *self);                                      /* 0 */
    zv_eng_cow_buffer (*clone)(const zv_eng_cow_buffer *self);                     /* 1 */
    const unsigned char *(*data)(const zv_eng_cow_buffer *self);                   /* 2 */
    size_t (*size)(const zv_eng_cow_buffer *self);                                 /* 3 */
    int (*add)(zv_eng_cow_buffer *self, const unsigned char *bytes, size_t n);     /* 4 */
} zv_eng_cow_buffer_ops;

struct zv_eng_cow_buffer {
    const zv_eng_cow_buffer_ops *ops;
    zv_eng_cow_buffer_rec *rec;
};

const zv_eng_cow_buffer_ops *zv_eng_cow_buffer_get_ops(void);

/* A buffer with no block; the empty object on failure. */
zv_eng_cow_buffer zv_eng_cow_buffer_new(void);
zv_eng_cow_buffer zv_eng_cow_buffer_null(void);

/* Decrements the block's count (frees it at zero) and frees the holder. */
void zv_eng_cow_buffer_release(zv_eng_cow_buffer *self);
/* A new holder of the same block (count incremented); empty clones empty. */
zv_eng_cow_buffer zv_eng_cow_buffer_clone(const zv_eng_cow_buffer *self);
/* The bytes, NULL without a block; the length, 0 without a block. */
const unsigned char *zv_eng_cow_buffer_data(const zv_eng_cow_buffer *self);
size_t zv_eng_cow_buffer_size(const zv_eng_cow_buffer *self);
/* Appends n bytes, copying a shared block first. 1 or 0. */
int zv_eng_cow_buffer_add(zv_eng_cow_buffer *self, const unsigned char *bytes, size_t n);

#ifdef __cplusplus
}
#endif

#endif
