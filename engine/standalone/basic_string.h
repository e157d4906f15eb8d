/* Owned strings: a buffer of length bytes plus a terminating zero, grown and
 * freed through the string's allocator. Plain strings use OpenSSL's heap;
 * secure strings (PINs) OpenSSL's secure heap, overwritten before release. */
#ifndef ZV_ENGINE_STANDALONE_BASIC_STRING_H
#define ZV_ENGINE_STANDALONE_BASIC_STRING_H

#include <stddef.h>

#include "engine/standalone/string_view.h"

#ifdef __cplusplus
extern "C" {
#endif

/* (old buffer, old size, new size) -> new buffer keeping the common prefix;
 * the old buffer is freed; new size 0 only frees (and returns NULL). */
typedef char *(*zv_eng_string_allocator)(char *old, size_t old_size, size_t new_size);

typedef struct zv_eng_basic_string zv_eng_basic_string;

typedef struct zv_eng_basic_string_rec {
    zv_eng_string_allocator alloc;
    char *buffer;
    size_t length;
} zv_eng_basic_string_rec;

typedef struct zv_eng_basic_string_ops {
    void (*release)(zv_eng_basic_string *self);                     /* 0 */
    size_t (*length)(const zv_eng_basic_string *self);              /* 1 */
    const char *(*c_str)(const zv_eng_basic_string *self);          /* 2 */
    zv_eng_string_view (*view)(const zv_eng_basic_string *self);    /* 3 */
    int (*resize)(zv_eng_basic_string *self, size_t n);             /* 4 */
    void (*set_char)(zv_eng_basic_string *self, size_t index, char c); /* 5 */
} zv_eng_basic_string_ops;

struct zv_eng_basic_string {
    const zv_eng_basic_string_ops *ops;
    zv_eng_basic_string_rec *rec;
};

/* Base class: table filler and constructors for any allocator. */
void zv_eng_basic_string_fill(zv_eng_basic_string_ops *t);
zv_eng_basic_string zv_eng_basic_string_new_len(const zv_eng_basic_string_ops *ops, zv_eng_string_allocator alloc,
                                                size_t n);
zv_eng_basic_string zv_eng_basic_string_new_view(const zv_eng_basic_string_ops *ops, zv_eng_string_allocator alloc,
                                                 zv_eng_string_view view);
/* Releases through slot 0 (an empty string does nothing). */
void zv_eng_basic_string_release(zv_eng_basic_string *self);

/* Plain strings (OpenSSL's heap). */
zv_eng_basic_string zv_eng_string_null(void);
zv_eng_basic_string zv_eng_string_new_len(size_t n);
zv_eng_basic_string zv_eng_string_new_cstr(const char *s);
zv_eng_basic_string zv_eng_string_new_view(zv_eng_string_view view);

/* Secure strings (OpenSSL's secure heap). */
zv_eng_basic_string zv_eng_secure_string_null(void);
zv_eng_basic_string zv_eng_secure_string_new_len(size_t n);
zv_eng_basic_string zv_eng_secure_string_new_view(zv_eng_string_view view);

#ifdef __cplusplus
}
#endif

#endif
