/*
 * Implements the base string class. Each record keeps its allocator, buffer and length, and every
 * buffer handed to the allocator is length+1 bytes, so a zero always follows the text.
 * zv_eng_basic_string_fill wires these methods into a table, and the constructors take the table
 * and allocator from the caller.
 */
#include "engine/standalone/basic_string.h"

#include <string.h>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/engine_errors.h"

static void bs_release(zv_eng_basic_string *self)
{
    zv_eng_basic_string_rec *rec = self->rec;
    if (rec == NULL)
        return;
    /* Calling the allocator with new size 0 frees the length+1 byte buffer. */
    rec->alloc(rec->buffer, rec->length + 1, 0);
    OPENSSL_free(rec);
    self->rec = NULL;
}

static size_t bs_length(const zv_eng_basic_string *self)
{
    /* A string without a record reads as length 0. */
    return self->rec ? self->rec->length : 0;
}

static const char *bs_c_str(const zv_eng_basic_string *self)
{
    return self->rec ? self->rec->buffer : "";
}

static zv_eng_string_view bs_view(const zv_eng_basic_string *self)
{
    return zv_eng_string_view_new(bs_c_str(self), bs_length(self));
}

static int bs_resize(zv_eng_basic_string *self, size_t n)
{
    zv_eng_basic_string_rec *rec = self->rec;
    if (rec == NULL)
        return 0;
    /* The buffer becomes n+1 bytes and keeps the common prefix. Bytes past the old length are not
       set here; only the terminator at n is written. */
    char *buffer = rec->alloc(rec->buffer, rec->length + 1, n + 1);
    if (buffer == NULL)
        return 0;
    buffer[n] = '\0';
    rec->buffer = buffer;
    rec->length = n;
    return 1;
}

static void bs_set_char(zv_eng_basic_string *self, size_t index, char c)
{
    /* Indexes at or past length are ignored, so the terminator cannot be overwritten. */
    if (self->rec != NULL && index < self->rec->length)
        self->rec->buffer[index] = c;
}

void zv_eng_basic_string_fill(zv_eng_basic_string_ops *t)
{
    t->release = bs_release;
    t->length = bs_length;
    t->c_str = bs_c_str;
    t->view = bs_view;
    t->resize = bs_resize;
    t->set_char = bs_set_char;
}

zv_eng_basic_string zv_eng_basic_string_new_len(const zv_eng_basic_string_ops *ops, zv_eng_string_allocator alloc,
                                                size_t n)
{
    zv_eng_basic_string s = {ops, NULL};
    /* A NULL table gives an empty string without raising an error. */
    if (ops == NULL)
        return s;
    zv_eng_basic_string_rec *rec = OPENSSL_zalloc(sizeof *rec);
    char *buffer = rec ? alloc(NULL, 0, n + 1) : NULL;
    if (buffer == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        OPENSSL_free(rec);
        return s;
    }
    /* Example: n 5 asks the allocator for 6 bytes and puts the zero at index 5; the first 5 bytes
       are left as allocated. */
    buffer[n] = '\0';
    rec->alloc = alloc;
    rec->buffer = buffer;
    rec->length = n;
    s.rec = rec;
    return s;
}

zv_eng_basic_string zv_eng_basic_string_new_view(const zv_eng_basic_string_ops *ops, zv_eng_string_allocator alloc,
                                                 zv_eng_string_view view)
{
    zv_eng_basic_string s = zv_eng_basic_string_new_len(ops, alloc, view.length);
    /* A zero-length view is never read, so its data may be NULL. */
    if (s.rec != NULL && view.length > 0)
        memcpy(s.rec->buffer, view.data, view.length);
    return s;
}

void zv_eng_basic_string_release(zv_eng_basic_string *self)
{
    if (self->rec != NULL && self->ops != NULL)
        self->ops->release(self);
    /* rec is cleared even when there is no table to release through. */
    self->rec = NULL;
}
