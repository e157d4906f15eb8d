/*
 * Parses a "pkcs11:" URI. Path attributes are split by ';', and after a '?' query attributes are
 * split by '&'. Each value is percent-decoded into a secure string and passed with its kind to the
 * callback in URI order. The decoded value is released as soon as the callback returns, so a
 * callback must copy what it keeps. A callback result of 0 or less stops parsing and is returned;
 * syntax errors raise "wrong_uri" and give 0.
 */
#include "engine/standalone/uri.h"

#include <stddef.h>

#include "engine/engine_errors.h"
#include "engine/standalone/basic_string.h"

typedef enum uri_section { SECTION_PATH, SECTION_QUERY } uri_section;

typedef struct uri_kind {
    int kind;
    uri_section section;
    const char *prefix;
} uri_kind;

/* The kinds accepted in each section. A name in the wrong section, such as pin-value before '?',
   is rejected. */
static const uri_kind uri_kinds[] = {
    {ZV_ENG_URI_MANUFACTURER, SECTION_PATH, "manufacturer="},
    {ZV_ENG_URI_SERIAL, SECTION_PATH, "serial="},
    {ZV_ENG_URI_MODEL, SECTION_PATH, "model="},
    {ZV_ENG_URI_TOKEN, SECTION_PATH, "token="},
    {ZV_ENG_URI_ID, SECTION_PATH, "id="},
    {ZV_ENG_URI_OBJECT, SECTION_PATH, "object="},
    {ZV_ENG_URI_PIN_VALUE, SECTION_QUERY, "pin-value="},
    {ZV_ENG_URI_PIN_SOURCE, SECTION_QUERY, "pin-source="},
};

static int wrong_uri(void)
{
    ZV_ENG_RAISE(ZV_ENG_R_WRONG_URI);
    return 0;
}

/* The value of a hexadecimal digit of 7-bit ASCII, or -1. */
static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Percent-decodes value into a new string. Decoded values may be PINs, so
 * they are made on the secure heap. */
static int decode_hex(zv_eng_string_view value, zv_eng_basic_string *out)
{
    size_t percents = 0;
    for (size_t i = 0; i < value.length; ++i)
        if (value.data[i] == '%')
            ++percents;
    /* Each '%' needs itself and two digits, so more than length / 3 percent signs cannot be valid. */
    if (3 * percents > value.length)
        return wrong_uri();
    /* Every three-byte escape becomes one byte, so "a%20b" (5 bytes, 1 percent) gives 5 - 2 = 3
       bytes. */
    zv_eng_basic_string s = zv_eng_secure_string_new_len(value.length - 2 * percents);
    if (s.rec == NULL)
        return 0;
    size_t o = 0;
    for (size_t i = 0; i < value.length; ++i) {
        char c = value.data[i];
        if (c == '%') {
            /* A '%' in the last two bytes has no room for two digits. */
            if (value.length - i < 3) {
                zv_eng_basic_string_release(&s);
                return wrong_uri();
            }
            int x = hex_digit(value.data[i + 1]);
            int y = hex_digit(value.data[i + 2]);
            if (x < 0 || y < 0) {
                zv_eng_basic_string_release(&s);
                return wrong_uri();
            }
            c = (char)(16 * x + y);
            i += 2;
        }
        s.ops->set_char(&s, o++, c);
    }
    *out = s;
    return 1;
}

static const uri_kind *find_kind(const zv_eng_string_view *rest, uri_section section)
{
    for (size_t i = 0; i < sizeof uri_kinds / sizeof uri_kinds[0]; ++i)
        if (uri_kinds[i].section == section && rest->ops->starts_with_cstr(rest, uri_kinds[i].prefix))
            return &uri_kinds[i];
    return NULL;
}

/* Where the value at the start of rest ends in the given section. */
static size_t value_end(const zv_eng_string_view *rest, uri_section section)
{
    size_t end = rest->length;
    /* Path values end at ';' or '?', and query values end at '&', which is listed twice. The
       earliest stop wins, or else the end of the URI. */
    const char stops[2] = {section == SECTION_PATH ? ';' : '&', section == SECTION_PATH ? '?' : '&'};
    for (int k = 0; k < 2; ++k) {
        ssize_t at = rest->ops->find(rest, stops[k], 0);
        if (at >= 0 && (size_t)at < end)
            end = (size_t)at;
    }
    return end;
}

int zv_eng_p11_uri_parse(zv_eng_p11_uri_callback callback, void *ctx, zv_eng_string_view uri)
{
    if (uri.ops == NULL || !uri.ops->starts_with_cstr(&uri, "pkcs11:"))
        return wrong_uri();
    uri.ops->remove_prefix(&uri, sizeof "pkcs11:" - 1);
    uri_section section = SECTION_PATH;
    /* Each round takes one name=value pair and then one separator. */
    while (!uri.ops->empty(&uri)) {
        const uri_kind *kind = find_kind(&uri, section);
        if (kind == NULL)
            return wrong_uri();
        uri.ops->remove_prefix(&uri, zv_eng_string_view_from_cstr(kind->prefix).length);
        size_t end = value_end(&uri, section);
        zv_eng_basic_string decoded = zv_eng_secure_string_null();
        if (!decode_hex(uri.ops->substr(&uri, 0, end), &decoded))
            return 0;
        uri.ops->remove_prefix(&uri, end);
        zv_eng_p11_uri_attr attr = {kind->kind, decoded.ops->view(&decoded)};
        int result = callback(ctx, &attr);
        zv_eng_basic_string_release(&decoded);
        if (result <= 0)
            return result;
        if (uri.ops->empty(&uri))
            break;
        /* A '?' switches to the query section for the rest of the URI, while ';' or '&' keeps the
           current section. A trailing separator leaves nothing, which ends the loop with success. */
        if (uri.ops->front(&uri) == '?')
            section = SECTION_QUERY;
        uri.ops->remove_prefix(&uri, 1);
    }
    return 1;
}
