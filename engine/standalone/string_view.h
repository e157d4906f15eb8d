/* A non-owning view of bytes: {table, data, length} passed by value. */
#ifndef ZV_ENGINE_STANDALONE_STRING_VIEW_H
#define ZV_ENGINE_STANDALONE_STRING_VIEW_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Declared ahead because the operations below take and return the view itself. */
typedef struct zv_eng_string_view zv_eng_string_view;

typedef struct zv_eng_string_view_ops {
    /* Non-zero when both views have the same length and the same bytes. */
    int (*equals)(const zv_eng_string_view *self, zv_eng_string_view other);              /* 0 */
    int (*starts_with)(const zv_eng_string_view *self, zv_eng_string_view prefix);        /* 1 */
    int (*starts_with_cstr)(const zv_eng_string_view *self, const char *prefix);          /* 2 */
    ssize_t (*find)(const zv_eng_string_view *self, char c, size_t from);                 /* 3: -1 none */
    /* Clamps pos and count to the view, so an out-of-range request gives a shorter or empty view. */
    zv_eng_string_view (*substr)(const zv_eng_string_view *self, size_t pos, size_t count); /* 4 */
    int (*empty)(const zv_eng_string_view *self);                                         /* 5 */
    size_t (*length)(const zv_eng_string_view *self);                                     /* 6 */
    const char *(*data)(const zv_eng_string_view *self);                                  /* 7 */
    char (*front)(const zv_eng_string_view *self);                                        /* 8 */
    char (*at)(const zv_eng_string_view *self, size_t index);                             /* 9 */
    /* Moves data forward and shortens length by n, but by no more than the current length. */
    void (*remove_prefix)(zv_eng_string_view *self, size_t n);                            /* 10 */
} zv_eng_string_view_ops;

/* data need not be NUL-terminated and is not owned, so the bytes must outlive the view. Copies of
   a view share the same ops table. */
struct zv_eng_string_view {
    const zv_eng_string_view_ops *ops;
    const char *data;
    size_t length;
};

zv_eng_string_view zv_eng_string_view_new(const char *data, size_t length);
/* A NULL s gives an empty view. */
zv_eng_string_view zv_eng_string_view_from_cstr(const char *s);
/* A view of a fixed-width, space-padded field without its trailing spaces. */
zv_eng_string_view zv_eng_string_view_from_field(const unsigned char *field, size_t width);

#ifdef __cplusplus
}
#endif

#endif
