/*
 * Implements the view operations. sv_fill fills a single table of function pointers, the getter
 * hands it out, and every view made by zv_eng_string_view_new points to it. No operation reads
 * outside data to data + length: out-of-range positions are clamped or give '\0' or -1.
 * remove_prefix is the only operation that changes the view.
 */
#include "engine/standalone/string_view.h"

#include <string.h>

#include "engine/engine_objects.h"

static int sv_equals(const zv_eng_string_view *self, zv_eng_string_view other)
{
    /* A length of 0 skips memcmp, so an empty view with NULL data compares equal to any other
       empty view. */
    return self->length == other.length && (self->length == 0 || memcmp(self->data, other.data, self->length) == 0);
}

static int sv_starts_with(const zv_eng_string_view *self, zv_eng_string_view prefix)
{
    return prefix.length <= self->length && (prefix.length == 0 || memcmp(self->data, prefix.data, prefix.length) == 0);
}

static int sv_starts_with_cstr(const zv_eng_string_view *self, const char *prefix)
{
    return sv_starts_with(self, zv_eng_string_view_from_cstr(prefix));
}

/* A from at or past the length finds nothing and gives -1. */
static ssize_t sv_find(const zv_eng_string_view *self, char c, size_t from)
{
    for (size_t i = from; i < self->length; ++i)
        if (self->data[i] == c)
            return (ssize_t)i;
    return -1;
}

/* pos and count are clamped to the view: length 5, pos 3, count 10 gives a view of the last 2
   bytes. */
static zv_eng_string_view sv_substr(const zv_eng_string_view *self, size_t pos, size_t count)
{
    if (pos > self->length)
        pos = self->length;
    size_t rest = self->length - pos;
    return zv_eng_string_view_new(self->data + pos, count < rest ? count : rest);
}

static int sv_empty(const zv_eng_string_view *self)
{
    return self->length == 0;
}

static size_t sv_length(const zv_eng_string_view *self)
{
    return self->length;
}

static const char *sv_data(const zv_eng_string_view *self)
{
    return self->data;
}

static char sv_front(const zv_eng_string_view *self)
{
    return self->length ? self->data[0] : '\0';
}

static char sv_at(const zv_eng_string_view *self, size_t index)
{
    return index < self->length ? self->data[index] : '\0';
}

static void sv_remove_prefix(zv_eng_string_view *self, size_t n)
{
    if (n > self->length)
        n = self->length;
    self->data += n;
    self->length -= n;
}

static void sv_fill(zv_eng_string_view_ops *t)
{
    t->equals = sv_equals;
    t->starts_with = sv_starts_with;
    t->starts_with_cstr = sv_starts_with_cstr;
    t->find = sv_find;
    t->substr = sv_substr;
    t->empty = sv_empty;
    t->length = sv_length;
    t->data = sv_data;
    t->front = sv_front;
    t->at = sv_at;
    t->remove_prefix = sv_remove_prefix;
}

ZV_ENG_TABLE_GETTER(zv_eng_string_view_get_ops, zv_eng_string_view_ops, sv_fill)

zv_eng_string_view zv_eng_string_view_new(const char *data, size_t length)
{
    zv_eng_string_view v = {zv_eng_string_view_get_ops(), data, length};
    return v;
}

zv_eng_string_view zv_eng_string_view_from_cstr(const char *s)
{
    return zv_eng_string_view_new(s, s ? strlen(s) : 0);
}

zv_eng_string_view zv_eng_string_view_from_field(const unsigned char *field, size_t width)
{
    /* Only trailing spaces are trimmed. "AB  " in a 4-byte field gives length 2, and an all-space
       field gives length 0. */
    while (width > 0 && field[width - 1] == ' ')
        --width;
    return zv_eng_string_view_new((const char *)field, width);
}
