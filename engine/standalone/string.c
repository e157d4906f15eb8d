/* Plain owned strings on OpenSSL's heap. */
#include <openssl/crypto.h>

#include "engine/engine_objects.h"
#include "engine/standalone/basic_string.h"

/* Allocator for plain strings. Size 0 frees old and gives NULL. Otherwise OPENSSL_realloc copies
   the contents itself, so old_size is not needed, and it keeps old on failure. */
static char *plain_alloc(char *old, size_t old_size, size_t new_size)
{
    (void)old_size;
    if (new_size == 0) {
        OPENSSL_free(old);
        return NULL;
    }
    return OPENSSL_realloc(old, new_size);
}

ZV_ENG_TABLE_GETTER(zv_eng_string_get_ops, zv_eng_basic_string_ops, zv_eng_basic_string_fill)

zv_eng_basic_string zv_eng_string_null(void)
{
    zv_eng_basic_string s = {zv_eng_string_get_ops(), NULL};
    return s;
}

zv_eng_basic_string zv_eng_string_new_len(size_t n)
{
    return zv_eng_basic_string_new_len(zv_eng_string_get_ops(), plain_alloc, n);
}

zv_eng_basic_string zv_eng_string_new_cstr(const char *s)
{
    /* A NULL s is treated as a zero-length view. */
    return zv_eng_string_new_view(zv_eng_string_view_from_cstr(s));
}

zv_eng_basic_string zv_eng_string_new_view(zv_eng_string_view view)
{
    return zv_eng_basic_string_new_view(zv_eng_string_get_ops(), plain_alloc, view);
}
