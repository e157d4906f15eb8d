/* Secure owned strings, for PINs: buffers live on OpenSSL's secure heap and
 * are overwritten whenever they are given back. */
#include <string.h>

#include <openssl/crypto.h>

#include "engine/engine_objects.h"
#include "engine/gostlib/wipe.h"
#include "engine/standalone/basic_string.h"

/* Allocator for secure strings. A new secure block receives the shorter of the two sizes from old,
   and then old is wiped and freed, so resizing leaves no stale copy. A new_size of 0 only disposes
   of old and gives NULL. */
static char *secure_alloc(char *old, size_t old_size, size_t new_size)
{
    char *buffer = NULL;
    if (new_size > 0) {
        buffer = OPENSSL_secure_malloc(new_size);
        /* On failure old is left as it was. */
        if (buffer == NULL)
            return NULL;
        if (old != NULL)
            memcpy(buffer, old, old_size < new_size ? old_size : new_size);
    }
    if (old != NULL) {
        zv_crypt_wipe(old, old_size);
        OPENSSL_secure_free(old);
    }
    return buffer;
}

static void secure_release(zv_eng_basic_string *self)
{
    zv_eng_basic_string_rec *rec = self->rec;
    if (rec == NULL)
        return;
    /* length + 1 covers the terminator as well. */
    zv_crypt_wipe(rec->buffer, rec->length + 1);
    OPENSSL_secure_free(rec->buffer);
    OPENSSL_free(rec);
    self->rec = NULL;
}

/* The table is the same as for plain strings, except that release wipes the buffer. */
static void secure_fill(zv_eng_basic_string_ops *t)
{
    zv_eng_basic_string_fill(t);
    t->release = secure_release;
}

ZV_ENG_TABLE_GETTER(zv_eng_secure_string_get_ops, zv_eng_basic_string_ops, secure_fill)

zv_eng_basic_string zv_eng_secure_string_null(void)
{
    zv_eng_basic_string s = {zv_eng_secure_string_get_ops(), NULL};
    return s;
}

zv_eng_basic_string zv_eng_secure_string_new_len(size_t n)
{
    return zv_eng_basic_string_new_len(zv_eng_secure_string_get_ops(), secure_alloc, n);
}

zv_eng_basic_string zv_eng_secure_string_new_view(zv_eng_string_view view)
{
    return zv_eng_basic_string_new_view(zv_eng_secure_string_get_ops(), secure_alloc, view);
}
