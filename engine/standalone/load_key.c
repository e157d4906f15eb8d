/* Loading token keys by "pkcs11:" URI: find the one token, log in with the
 * PIN from the URI, a PIN file or the user, find the key pair and wrap it in
 * an EVP_PKEY of the engine. */
#include <string.h>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ui.h>

#include "engine/engine_api.h"
#include "engine/engine_errors.h"
#include "engine/standalone/basic_string.h"
#include "engine/standalone/devices.h"
#include "engine/standalone/standalone.h"
#include "engine/standalone/standalone_internal.h"
#include "engine/standalone/uri.h"

/* Room for a PIN read from a file or typed by the user, terminator included; longer input is cut
   to fit. */
#define PIN_BUFFER_SIZE 4096

/* State built while the URI is parsed: the devices that the URI's token attributes filter, the
   object template for the key search, and the PIN or PIN file given in the query. */
typedef struct load_ctx {
    zv_eng_device_list devices;
    zv_eng_p11_template tmpl;
    zv_eng_basic_string pin;      /* secure; empty object until given */
    zv_eng_basic_string pin_file; /* plain; empty object until given */
} load_ctx;

/* URI callback: id and object go into the template as CKA_ID and CKA_LABEL, the two PIN attributes
   are stored, and every other kind goes to the token filter. */
static int parse_attr(void *ctx, const zv_eng_p11_uri_attr *attr)
{
    load_ctx *load = (load_ctx *)ctx;
    switch (attr->kind) {
    case ZV_ENG_URI_ID:
        return zv_eng_p11_template_add(&load->tmpl, CKA_ID, attr->value.data, attr->value.length);
    case ZV_ENG_URI_OBJECT:
        return zv_eng_p11_template_add(&load->tmpl, CKA_LABEL, attr->value.data, attr->value.length);
    case ZV_ENG_URI_PIN_VALUE:
        /* A repeated pin-value replaces the earlier one, and the secure release wipes the old
           copy. */
        zv_eng_basic_string_release(&load->pin);
        /* The value is copied because the decoded string is released as soon as the callback
           returns. */
        load->pin = zv_eng_secure_string_new_view(attr->value);
        return load->pin.rec != NULL;
    case ZV_ENG_URI_PIN_SOURCE: {
        zv_eng_string_view path = attr->value;
        /* Only the file: scheme is accepted, so "pin-source=file:pin.txt" leaves the path
           "pin.txt". */
        if (!path.ops->starts_with_cstr(&path, "file:")) {
            ZV_ENG_RAISE(ZV_ENG_R_WRONG_URI);
            return 0;
        }
        /* sizeof counts the terminator, so 6 - 1 = 5 bytes are removed. */
        path.ops->remove_prefix(&path, sizeof "file:" - 1);
        zv_eng_basic_string_release(&load->pin_file);
        /* The path goes into a plain string because BIO_new_file needs it as a terminated c_str. */
        load->pin_file = zv_eng_string_new_view(path);
        return load->pin_file.rec != NULL;
    }
    default:
        return zv_eng_match_token(&load->devices, attr);
    }
}

/* The first line of the PIN file, line end included; no PIN when the file
 * cannot be opened or read. */
static zv_eng_basic_string pin_from_file(const char *path)
{
    zv_eng_basic_string pin = zv_eng_secure_string_null();
    BIO *file = BIO_new_file(path, "r");
    /* The buffer is zeroed secure memory and is cleared before it is freed, so the PIN leaves no
       copy behind. */
    char *buffer = OPENSSL_secure_zalloc(PIN_BUFFER_SIZE);
    if (file != NULL && buffer != NULL) {
        /* BIO_gets reads at most PIN_BUFFER_SIZE - 1 bytes. A negative return counts as no PIN;
           otherwise n bytes are copied. */
        int n = BIO_gets(file, buffer, PIN_BUFFER_SIZE);
        if (n >= 0)
            pin = zv_eng_secure_string_new_view(zv_eng_string_view_new(buffer, (size_t)n));
    }
    if (buffer != NULL)
        OPENSSL_secure_clear_free(buffer, PIN_BUFFER_SIZE);
    BIO_free(file);
    return pin;
}

static zv_eng_basic_string pin_from_user(UI_METHOD *ui_method, void *callback_data)
{
    zv_eng_basic_string pin = zv_eng_secure_string_null();
    UI *ui = UI_new_method(ui_method);
    char *buffer = OPENSSL_secure_zalloc(PIN_BUFFER_SIZE);
    if (ui != NULL && buffer != NULL) {
        /* callback_data reaches the UI method only when the caller gave some. */
        if (callback_data != NULL)
            UI_add_user_data(ui, callback_data);
        /* The answer must be 1 to PIN_BUFFER_SIZE - 1 characters long, and UI_process returns 0
           only on success. */
        if (UI_add_input_string(ui, "Enter PKCS#11 token PIN: ", UI_INPUT_FLAG_DEFAULT_PWD, buffer, 1,
                                PIN_BUFFER_SIZE - 1) >= 0 &&
            UI_process(ui) == 0)
            pin = zv_eng_secure_string_new_view(zv_eng_string_view_from_cstr(buffer));
    }
    if (buffer != NULL)
        OPENSSL_secure_clear_free(buffer, PIN_BUFFER_SIZE);
    UI_free(ui);
    return pin;
}

/* The PIN to log in with; the empty object when there is none. */
static zv_eng_basic_string load_pin(load_ctx *load, UI_METHOD *ui_method, void *callback_data)
{
    /* A URI that gives both pin-value and pin-source is ambiguous. */
    if (load->pin.rec != NULL && load->pin_file.rec != NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_AMBIGUOUS_P11_URI);
        return zv_eng_secure_string_null();
    }
    if (load->pin.rec != NULL)
        return zv_eng_secure_string_new_view(load->pin.ops->view(&load->pin));
    if (load->pin_file.rec != NULL)
        return pin_from_file(load->pin_file.ops->c_str(&load->pin_file));
    return pin_from_user(ui_method, callback_data);
}

static int login_if_needed(const zv_eng_p11_session *sess, load_ctx *load, UI_METHOD *ui_method, void *callback_data)
{
    CK_SESSION_INFO info;
    if (!zv_eng_p11_sess_get_session_info(sess, &info))
        return 0;
    /* The session is already logged in as user, so no PIN is needed; any other state asks for one. */
    if (info.state == CKS_RW_USER_FUNCTIONS)
        return 1;
    zv_eng_basic_string pin = load_pin(load, ui_method, callback_data);
    if (pin.rec == NULL)
        return 0;
    /* The PIN's length is passed explicitly, and the release that follows wipes the copy. */
    int ok = zv_eng_p11_sess_login(sess, CKU_USER, (CK_UTF8CHAR_PTR)pin.rec->buffer, (CK_ULONG)pin.rec->length);
    zv_eng_basic_string_release(&pin);
    return ok;
}

static EVP_PKEY *find_keypair(const zv_eng_p11_session *sess, const load_ctx *load, int private_key)
{
    /* The public key is required even when the private key is wanted. Both searches use the same
       template with a different CKA_CLASS. */
    CK_OBJECT_HANDLE pub = zv_eng_find_object(sess, &load->tmpl, false);
    if (pub == 0) {
        ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_FIND_PUBLIC_KEY);
        return NULL;
    }
    CK_OBJECT_HANDLE priv = 0;
    if (private_key && (priv = zv_eng_find_object(sess, &load->tmpl, true)) == 0) {
        ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_FIND_PRIVATE_KEY);
        return NULL;
    }
    /* priv stays 0 for a public-only load. */
    return zv_eng_new_p11_evp_pkey(sess->rec, priv, pub);
}

static EVP_PKEY *load_on_token(load_ctx *load, int private_key, UI_METHOD *ui_method, void *callback_data)
{
    /* The URI's token attributes must leave exactly one device. */
    if (load->devices.count == 0) {
        ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_FIND_TOKEN);
        return NULL;
    }
    if (load->devices.count > 1) {
        ZV_ENG_RAISE(ZV_ENG_R_AMBIGUOUS_P11_URI);
        return NULL;
    }
    /* The session is opened read-write, so a logged-in session shows as CKS_RW_USER_FUNCTIONS. */
    zv_eng_p11_session sess = zv_eng_open_session(zv_eng_standalone_function_list(), load->devices.items[0].slot, true);
    if (sess.rec == NULL)
        return NULL;
    EVP_PKEY *pkey = NULL;
    /* Public keys are searched for without logging in. */
    if (!private_key || login_if_needed(&sess, load, ui_method, callback_data))
        pkey = find_keypair(&sess, load, private_key);
    /* The key holds session references of its own. */
    zv_eng_p11_sess_release(&sess);
    return pkey;
}

EVP_PKEY *zv_eng_load_key(int private_key, UI_METHOD *ui_method, void *callback_data, const char *uri)
{
    CK_FUNCTION_LIST *list = zv_eng_standalone_function_list();
    if (list == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_NO_PKCS11_LIBRARY_LOADED);
        return NULL;
    }
    load_ctx load;
    /* Zeroing the context first and then setting empty string objects lets the releases at the end
       run whether or not parsing got far enough to fill the fields. */
    memset(&load, 0, sizeof load);
    load.pin = zv_eng_secure_string_null();
    load.pin_file = zv_eng_string_null();
    /* Devices are listed before parsing so that the URI's token attributes can narrow them. */
    if (!zv_eng_get_devices(list, &load.devices))
        return NULL;
    EVP_PKEY *pkey = NULL;
    load.tmpl = zv_eng_p11_template_new();
    if (load.tmpl.rec != NULL &&
        zv_eng_p11_uri_parse(parse_attr, &load, zv_eng_string_view_from_cstr(uri)) > 0)
        pkey = load_on_token(&load, private_key, ui_method, callback_data);
    zv_eng_basic_string_release(&load.pin_file);
    zv_eng_basic_string_release(&load.pin);
    zv_eng_p11_template_release(&load.tmpl);
    zv_eng_device_list_free(&load.devices);
    return pkey;
}
