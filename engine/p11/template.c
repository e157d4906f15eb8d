/*
 * Keeps a PKCS#11 attribute array plus one heap area holding copies of every value, so the array
 * can be passed to token calls while the template owns the values. Each add appends a value
 * rounded up to 8 bytes and grows the array by one. When realloc moves the area, rebase shifts the
 * stored value pointers by the same distance. Copy duplicates both blocks and rebases its array
 * onto the new area.
 */
#include "engine/p11/template.h"

#include <stdint.h>
#include <string.h>

#include <openssl/crypto.h>

#include "engine/engine_objects.h"

static void template_fill(zv_eng_p11_template_ops *t)
{
    t->release = zv_eng_p11_template_release;
    t->attrs = zv_eng_p11_template_attrs;
    t->count = zv_eng_p11_template_count;
    t->add_ulong = zv_eng_p11_template_add_ulong;
    t->add = zv_eng_p11_template_add;
}

ZV_ENG_TABLE_GETTER(zv_eng_p11_template_get_ops, zv_eng_p11_template_ops, template_fill)

zv_eng_p11_template zv_eng_p11_template_new(void)
{
    /* The zeroed record is allocated only when the ops table exists, so a NULL rec marks failure. */
    zv_eng_p11_template tmpl = {zv_eng_p11_template_get_ops(), NULL};
    if (tmpl.ops != NULL)
        tmpl.rec = OPENSSL_zalloc(sizeof *tmpl.rec);
    return tmpl;
}

/* Moves every value pointer by the distance the area moved. Empty values
 * added while there was no area yet point nowhere and stay so. */
static void rebase(CK_ATTRIBUTE *attrs, size_t count, uintptr_t from, unsigned char *to)
{
    /* Example: if the area moved from 0x1000 to 0x5000, a value at 0x1010 becomes 0x5010. */
    for (size_t i = 0; i < count; ++i)
        if (attrs[i].pValue != NULL)
            attrs[i].pValue = to + ((uintptr_t)attrs[i].pValue - from);
}

zv_eng_p11_template zv_eng_p11_template_copy(const zv_eng_p11_template *source)
{
    zv_eng_p11_template copy = zv_eng_p11_template_new();
    if (copy.rec == NULL || source->rec->count == 0)
        return copy;
    /* A template of empty values only has no area, but has its attributes. */
    const zv_eng_p11_template_rec *from = source->rec;
    unsigned char *area = from->used > 0 ? OPENSSL_malloc(from->used) : NULL;
    CK_ATTRIBUTE *attrs = OPENSSL_malloc(from->count * sizeof *attrs);
    if ((from->used > 0 && area == NULL) || attrs == NULL) {
        OPENSSL_free(area);
        OPENSSL_free(attrs);
        /* Any allocation failure releases the copy, which leaves rec NULL. */
        zv_eng_p11_template_release(&copy);
        return copy;
    }
    if (from->used > 0)
        memcpy(area, from->area, from->used);
    memcpy(attrs, from->attrs, from->count * sizeof *attrs);
    /* The copied pointers still point into the source area until they are rebased. */
    if (area != NULL)
        rebase(attrs, from->count, (uintptr_t)from->area, area);
    copy.rec->area = area;
    copy.rec->used = from->used;
    copy.rec->attrs = attrs;
    copy.rec->count = from->count;
    return copy;
}

void zv_eng_p11_template_release(zv_eng_p11_template *self)
{
    if (self == NULL || self->rec == NULL)
        return;
    OPENSSL_free(self->rec->area);
    OPENSSL_free(self->rec->attrs);
    OPENSSL_free(self->rec);
    self->rec = NULL;
}

CK_ATTRIBUTE *zv_eng_p11_template_attrs(const zv_eng_p11_template *self)
{
    return self->rec->attrs;
}

size_t zv_eng_p11_template_count(const zv_eng_p11_template *self)
{
    return self->rec->count;
}

int zv_eng_p11_template_add(zv_eng_p11_template *self, CK_ATTRIBUTE_TYPE type, const void *value, size_t length)
{
    zv_eng_p11_template_rec *rec = self->rec;
    const size_t offset = rec->used;
    /* Length 5 at used 16 gives offset 16 and used 24; length 0 adds no space. */
    const size_t used = offset + ((length + 7) & ~(size_t)7);
    const uintptr_t old_area = (uintptr_t)rec->area;
    unsigned char *area = rec->area;
    if (used > 0) {
        area = OPENSSL_realloc(rec->area, used);
        if (area == NULL)
            return 0;
    }
    /* Stored pointers are shifted by arithmetic only and never dereferenced, since a moving
       realloc has already freed the old area. */
    if ((uintptr_t)area != old_area && old_area != 0)
        rebase(rec->attrs, rec->count, old_area, area);
    rec->area = area;
    CK_ATTRIBUTE *attrs = OPENSSL_realloc(rec->attrs, (rec->count + 1) * sizeof *attrs);
    if (attrs == NULL)
        return 0;
    rec->attrs = attrs;
    if (length > 0)
        memcpy(area + offset, value, length);
    attrs[rec->count].type = type;
    attrs[rec->count].pValue = area == NULL ? NULL : area + offset;
    attrs[rec->count].ulValueLen = length;
    /* count and used change only after both allocations succeed, so a failure keeps the old
       attributes valid. */
    rec->count += 1;
    rec->used = used;
    return 1;
}

int zv_eng_p11_template_add_ulong(zv_eng_p11_template *self, CK_ATTRIBUTE_TYPE type, CK_ULONG value)
{
    /* add copies the bytes, so passing the address of a parameter is enough. */
    return zv_eng_p11_template_add(self, type, &value, sizeof value);
}
