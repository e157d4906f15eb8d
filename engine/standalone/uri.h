/* "pkcs11:" URIs (RFC 7512 style) as the standalone mode reads them. */
#ifndef ZV_ENGINE_STANDALONE_URI_H
#define ZV_ENGINE_STANDALONE_URI_H

#include "engine/standalone/string_view.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Attribute kinds, with their section and prefix. */
enum {
    ZV_ENG_URI_MANUFACTURER = 1, /* path  "manufacturer=" */
    ZV_ENG_URI_SERIAL = 2,       /* path  "serial=" */
    ZV_ENG_URI_MODEL = 3,        /* path  "model=" */
    ZV_ENG_URI_TOKEN = 4,        /* path  "token=" (label) */
    ZV_ENG_URI_ID = 5,           /* path  "id=" (CKA_ID) */
    ZV_ENG_URI_OBJECT = 6,       /* path  "object=" (CKA_LABEL) */
    ZV_ENG_URI_PIN_VALUE = 7,    /* query "pin-value=" */
    ZV_ENG_URI_PIN_SOURCE = 8    /* query "pin-source=" ("file:" path) */
};

typedef struct zv_eng_p11_uri_attr {
    int kind;
    zv_eng_string_view value; /* percent-decoded; valid during the callback */
} zv_eng_p11_uri_attr;

typedef int (*zv_eng_p11_uri_callback)(void *ctx, const zv_eng_p11_uri_attr *attr);

/* Feeds every attribute of uri to callback: 1 when the whole URI was read,
 * 0 on a syntax error ("wrong_uri"), or the callback's result when it is 0
 * or negative. */
int zv_eng_p11_uri_parse(zv_eng_p11_uri_callback callback, void *ctx, zv_eng_string_view uri);

#ifdef __cplusplus
}
#endif

#endif
