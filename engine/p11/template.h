/* An attribute template whose values live in one growable area owned by the
 * template (grown in multiples of 8 bytes). Object model:
 * engine/engine_objects.h. */
#ifndef ZV_ENGINE_P11_TEMPLATE_H
#define ZV_ENGINE_P11_TEMPLATE_H

#include <stddef.h>

#include <p11-kit/pkcs11.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zv_eng_p11_template zv_eng_p11_template;

typedef struct zv_eng_p11_template_rec {
    unsigned char *area; /* every value, each at a multiple of 8 */
    size_t used;
    CK_ATTRIBUTE *attrs; /* value pointers point into area */
    size_t count;
} zv_eng_p11_template_rec;

typedef struct zv_eng_p11_template_ops {
    /* 0 */ void (*release)(zv_eng_p11_template *self);
    /* 1 */ CK_ATTRIBUTE *(*attrs)(const zv_eng_p11_template *self);
    /* 2 */ size_t (*count)(const zv_eng_p11_template *self);
    /* 3 */ int (*add_ulong)(zv_eng_p11_template *self, CK_ATTRIBUTE_TYPE type, CK_ULONG value);
    /* 4 */ int (*add)(zv_eng_p11_template *self, CK_ATTRIBUTE_TYPE type, const void *value, size_t length);
} zv_eng_p11_template_ops;

struct zv_eng_p11_template {
    const zv_eng_p11_template_ops *ops;
    zv_eng_p11_template_rec *rec;
};

const zv_eng_p11_template_ops *zv_eng_p11_template_get_ops(void);
zv_eng_p11_template zv_eng_p11_template_new(void);
/* A deep copy; the empty template on failure. */
zv_eng_p11_template zv_eng_p11_template_copy(const zv_eng_p11_template *source);
void zv_eng_p11_template_release(zv_eng_p11_template *self);
CK_ATTRIBUTE *zv_eng_p11_template_attrs(const zv_eng_p11_template *self);
size_t zv_eng_p11_template_count(const zv_eng_p11_template *self);
/* Appends a copy of the value. 0 on allocation failure, the template then
 * still valid with its old attributes. */
int zv_eng_p11_template_add(zv_eng_p11_template *self, CK_ATTRIBUTE_TYPE type, const void *value, size_t length);
int zv_eng_p11_template_add_ulong(zv_eng_p11_template *self, CK_ATTRIBUTE_TYPE type, CK_ULONG value);

#ifdef __cplusplus
}
#endif

#endif
