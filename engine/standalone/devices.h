/* Tokens of standalone mode's PKCS#11 library: the slots with a token, the
 * filter that URI token attributes apply, sessions and key objects. */
#ifndef ZV_ENGINE_STANDALONE_DEVICES_H
#define ZV_ENGINE_STANDALONE_DEVICES_H

#include <stdbool.h>
#include <stddef.h>

#include <p11-kit/pkcs11.h>

#include "engine/p11/sess.h"
#include "engine/p11/template.h"
#include "engine/standalone/uri.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zv_eng_device {
    CK_SLOT_ID slot;
    CK_TOKEN_INFO info;
} zv_eng_device;

typedef struct zv_eng_device_list {
    zv_eng_device *items;
    size_t count;
} zv_eng_device_list;

/* Every slot with a token present; 0 with the mapped reason on failure. */
int zv_eng_get_devices(CK_FUNCTION_LIST *list, zv_eng_device_list *out);
void zv_eng_device_list_free(zv_eng_device_list *devices);

/* URI callback (ctx: zv_eng_device_list*): kinds 1 to 4 keep the devices
 * whose field equals the value; other kinds fail with
 * "unsupported_attr_type" while devices remain. */
int zv_eng_match_token(void *ctx, const zv_eng_p11_uri_attr *attr);

/* A session on slot owned by the engine (closed at its last release); the
 * empty session with the reason raised on failure. */
zv_eng_p11_session zv_eng_open_session(CK_FUNCTION_LIST *list, CK_SLOT_ID slot, bool read_write);

/* The one private (or public) key matching tmpl: its handle; 0 when none
 * (nothing raised) or more than one ("ambiguous_p11_uri"). Takes no lock. */
CK_OBJECT_HANDLE zv_eng_find_object(const zv_eng_p11_session *sess, const zv_eng_p11_template *tmpl, bool private_key);

#ifdef __cplusplus
}
#endif

#endif
