/*
 * Lists the slots that hold a token together with their token info, narrows that list by URI token
 * attributes, opens sessions on a slot and finds a single key object by template.
 * zv_eng_get_devices fills a zv_eng_device_list that zv_eng_match_token then filters in place as a
 * URI callback, and the caller frees it with zv_eng_device_list_free. Errors are raised on
 * OpenSSL's error queue and reported as a 0 return or an empty session.
 */
#include "engine/standalone/devices.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "engine/engine_errors.h"

/* Leaves the list empty and reusable, because items is reset to NULL after it is freed. */
void zv_eng_device_list_free(zv_eng_device_list *devices)
{
    OPENSSL_free(devices->items);
    devices->items = NULL;
    devices->count = 0;
}

int zv_eng_get_devices(CK_FUNCTION_LIST *list, zv_eng_device_list *out)
{
    /* The output is emptied first so that every failure path leaves out empty for
       zv_eng_device_list_free. */
    out->items = NULL;
    out->count = 0;
    CK_ULONG count = 0;
    /* The first call passes a NULL buffer and only asks how many slots have a token present
       (CK_TRUE). */
    CK_RV rv = list->C_GetSlotList(CK_TRUE, NULL, &count);
    if (rv != CKR_OK) {
        ZV_ENG_RAISE_CKR(rv);
        return 0;
    }
    if (count == 0)
        return 1;
    CK_SLOT_ID *slots = NULL;
    /* The token set can change between calls. On CKR_BUFFER_TOO_SMALL the call has updated count,
       so the buffer is grown to the new count and the call is retried. */
    for (;;) {
        CK_SLOT_ID *grown = OPENSSL_realloc(slots, sizeof *slots * count);
        if (grown == NULL) {
            ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
            OPENSSL_free(slots);
            return 0;
        }
        slots = grown;
        rv = list->C_GetSlotList(CK_TRUE, slots, &count);
        if (rv == CKR_BUFFER_TOO_SMALL)
            continue;
        if (rv != CKR_OK) {
            ZV_ENG_RAISE_CKR(rv);
            OPENSSL_free(slots);
            return 0;
        }
        break;
    }
    /* At least one item is allocated, so a count that fell to 0 on the retry still gets a non-NULL
       buffer. */
    zv_eng_device *items = OPENSSL_zalloc(sizeof *items * (count ? count : 1));
    if (items == NULL) {
        ZV_ENG_RAISE(ERR_R_MALLOC_FAILURE);
        OPENSSL_free(slots);
        return 0;
    }
    for (CK_ULONG i = 0; i < count; ++i) {
        items[i].slot = slots[i];
        /* A token whose info cannot be read fails the whole listing rather than being skipped. */
        rv = list->C_GetTokenInfo(slots[i], &items[i].info);
        if (rv != CKR_OK) {
            ZV_ENG_RAISE_CKR(rv);
            OPENSSL_free(items);
            OPENSSL_free(slots);
            return 0;
        }
    }
    OPENSSL_free(slots);
    out->items = items;
    out->count = count;
    return 1;
}

static zv_eng_string_view token_field(const CK_TOKEN_INFO *info, int kind)
{
    switch (kind) {
    case ZV_ENG_URI_MANUFACTURER:
        return zv_eng_string_view_from_field(info->manufacturerID, sizeof info->manufacturerID);
    case ZV_ENG_URI_SERIAL:
        return zv_eng_string_view_from_field(info->serialNumber, sizeof info->serialNumber);
    case ZV_ENG_URI_MODEL:
        return zv_eng_string_view_from_field(info->model, sizeof info->model);
    default:
        return zv_eng_string_view_from_field(info->label, sizeof info->label);
    }
}

int zv_eng_match_token(void *ctx, const zv_eng_p11_uri_attr *attr)
{
    zv_eng_device_list *devices = (zv_eng_device_list *)ctx;
    /* With no devices left there is nothing to filter, so any attribute kind is accepted, even an
       unsupported one. */
    if (devices->count == 0)
        return 1;
    if (attr->kind < ZV_ENG_URI_MANUFACTURER || attr->kind > ZV_ENG_URI_TOKEN) {
        ZV_ENG_RAISE(ZV_ENG_R_UNSUPPORTED_ATTR_TYPE);
        return 0;
    }
    size_t kept = 0;
    /* Matching devices are compacted in place, moving down over the rejected ones and keeping
       their order. Fields are compared byte for byte after their trailing padding spaces are
       trimmed, so a label "abc" padded with spaces matches the value "abc" but not "ABC". */
    for (size_t i = 0; i < devices->count; ++i) {
        zv_eng_string_view field = token_field(&devices->items[i].info, attr->kind);
        if (field.ops->equals(&field, attr->value))
            devices->items[kept++] = devices->items[i];
    }
    devices->count = kept;
    return 1;
}

zv_eng_p11_session zv_eng_open_session(CK_FUNCTION_LIST *list, CK_SLOT_ID slot, bool read_write)
{
    CK_SESSION_HANDLE handle = CK_INVALID_HANDLE;
    CK_FLAGS flags = CKF_SERIAL_SESSION | (read_write ? CKF_RW_SESSION : 0);
    CK_RV rv = list->C_OpenSession(slot, flags, NULL, NULL, &handle);
    if (rv != CKR_OK) {
        ZV_ENG_RAISE_CKR(rv);
        return zv_eng_p11_sess_null();
    }
    /* If wrapping the handle fails, the handle is closed here, because no session object exists to
       close it later. */
    zv_eng_p11_session sess = zv_eng_p11_sess_new(list, handle, true, NULL);
    if (sess.rec == NULL)
        list->C_CloseSession(handle);
    return sess;
}

CK_OBJECT_HANDLE zv_eng_find_object(const zv_eng_p11_session *sess, const zv_eng_p11_template *tmpl, bool private_key)
{
    zv_eng_p11_template copy = zv_eng_p11_template_copy(tmpl);
    /* The search runs on a copy so the caller's template is left unchanged; the added CKA_CLASS
       limits it to private or to public keys. */
    if (copy.rec == NULL ||
        !zv_eng_p11_template_add_ulong(&copy, CKA_CLASS, private_key ? CKO_PRIVATE_KEY : CKO_PUBLIC_KEY)) {
        zv_eng_p11_template_release(&copy);
        return 0;
    }
    /* Asking for two handles is enough to tell a single match from several. */
    CK_OBJECT_HANDLE found[2] = {0, 0};
    CK_ULONG count = 0;
    int ok = zv_eng_p11_sess_find_objects_init(sess, zv_eng_p11_template_attrs(&copy),
                                               (CK_ULONG)zv_eng_p11_template_count(&copy));
    if (ok) {
        ok = zv_eng_p11_sess_find_objects(sess, found, 2, &count);
        /* Final is called whenever init succeeded, and a failure of final also fails the search. */
        ok = zv_eng_p11_sess_find_objects_final(sess) && ok;
    }
    zv_eng_p11_template_release(&copy);
    if (!ok || count == 0)
        return 0;
    if (count > 1) {
        ZV_ENG_RAISE(ZV_ENG_R_AMBIGUOUS_P11_URI);
        return 0;
    }
    return found[0];
}
