/* Standalone set-up and teardown, the control commands and the PKCS#11
 * library they load. OpenSSL serialises control commands and teardown under
 * its engine lock, so the state needs no lock of its own. */
#include "engine/standalone/standalone.h"

#include <string.h>

#include <openssl/err.h>
#include <p11-kit/pkcs11.h>

#include "engine/engine_errors.h"
#include "engine/rand.h"
#include "engine/standalone/devices.h"
#include "engine/standalone/dl.h"
#include "engine/standalone/standalone_internal.h"
#include "engine/standalone/uri.h"

/* State of the one loaded library. unload_library and a failed load clear all of it together. */
static void *library = NULL;
static CK_FUNCTION_LIST *function_list = NULL;
static int engine_initialised = 0; /* our C_Initialize succeeded: we finalise */

/* The command table OpenSSL uses to map names to the numbers that handle_ctrl checks. All three
   commands take a string, and the all-zero entry ends the table. */
static const ENGINE_CMD_DEFN standalone_cmds[] = {
    {ZV_ENG_CMD_ENABLE_RAND, "enable_rand", "Enable rand method", ENGINE_CMD_FLAG_STRING},
    {ZV_ENG_CMD_PKCS11_PATH, "pkcs11_path", "Path to PKCS#11 library", ENGINE_CMD_FLAG_STRING},
    {ZV_ENG_CMD_RAND_TOKEN, "rand_token", "Rand token URI", ENGINE_CMD_FLAG_STRING},
    {0, NULL, NULL, 0},
};

CK_FUNCTION_LIST *zv_eng_standalone_function_list(void)
{
    return function_list;
}

static int bool_caller(ENGINE *e, const char *arg, int (*action)(ENGINE *, bool))
{
    /* Only the exact strings "yes" and "no" are accepted. */
    if (strcmp(arg, "yes") == 0)
        return action(e, true);
    if (strcmp(arg, "no") == 0)
        return action(e, false);
    ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
}

static int handle_ctrl(ENGINE *e, int cmd, long i, void *p, void (*f)(void))
{
    (void)i;
    (void)f;
    /* Numbers outside 200 to 202 are rejected before p is read, and every command needs a string
       argument. */
    if (cmd < ZV_ENG_CMD_ENABLE_RAND || cmd > ZV_ENG_CMD_RAND_TOKEN) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_CTRL);
        return 0;
    }
    if (p == NULL) {
        ZV_ENG_RAISE(ERR_R_PASSED_INVALID_ARGUMENT);
        return 0;
    }
    const char *arg = (const char *)p;
    switch (cmd) {
    case ZV_ENG_CMD_ENABLE_RAND:
        return bool_caller(e, arg, zv_eng_rand_enable);
    case ZV_ENG_CMD_PKCS11_PATH:
        return zv_eng_standalone_set_pkcs11_path(e, arg);
    /* After the range check, only ZV_ENG_CMD_RAND_TOKEN reaches the default case. */
    default:
        return zv_eng_standalone_set_rand_token(e, arg);
    }
}

static EVP_PKEY *load_privkey(ENGINE *e, const char *key_id, UI_METHOD *ui_method, void *callback_data)
{
    (void)e;
    return zv_eng_load_key(1, ui_method, callback_data, key_id);
}

static EVP_PKEY *load_pubkey(ENGINE *e, const char *key_id, UI_METHOD *ui_method, void *callback_data)
{
    (void)e;
    return zv_eng_load_key(0, ui_method, callback_data, key_id);
}

int zv_eng_standalone_init(ENGINE *e)
{
    /* If the control function cannot be set, the command table is unset again so that no commands
       are listed without a handler. */
    if (!ENGINE_set_load_privkey_function(e, load_privkey) || !ENGINE_set_load_pubkey_function(e, load_pubkey) ||
        !ENGINE_set_cmd_defns(e, standalone_cmds))
        return 0;
    if (!ENGINE_set_ctrl_function(e, handle_ctrl)) {
        ENGINE_set_cmd_defns(e, NULL);
        return 0;
    }
    return 1;
}

/* Finalises (when ours) and unloads the library; the state is cleared. */
static int unload_library(void)
{
    int ok = 1;
    /* The library is finalised only when this engine initialised it, and
       CKR_CRYPTOKI_NOT_INITIALIZED counts as done. Any other error returns with the state kept, so
       the library stays loaded. */
    if (function_list != NULL && engine_initialised) {
        CK_RV rv = function_list->C_Finalize(NULL);
        if (rv != CKR_OK && rv != CKR_CRYPTOKI_NOT_INITIALIZED) {
            ZV_ENG_RAISE_CKR(rv);
            return 0;
        }
    }
    function_list = NULL;
    engine_initialised = 0;
    if (library != NULL) {
        if (!zv_eng_dl_close(library))
            ok = 0;
        library = NULL;
    }
    return ok;
}

int zv_eng_standalone_destroy(ENGINE *e)
{
    /* When unloading fails, the control function and the command table stay set. */
    if (!unload_library())
        return 0;
    int ctrl = ENGINE_set_ctrl_function(e, NULL);
    int cmds = ENGINE_set_cmd_defns(e, NULL);
    return ctrl && cmds;
}

int zv_eng_standalone_set_pkcs11_path(ENGINE *e, const char *path)
{
    (void)e;
    /* The path can be set only once while a library is loaded. */
    if (library != NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_VALUE_HAS_BEEN_ALREADY_SET);
        return 0;
    }
    library = zv_eng_dl_open(path);
    if (library == NULL)
        return 0;
    CK_C_GetFunctionList get_list = NULL;
    void *symbol = zv_eng_dl_sym(library, "C_GetFunctionList");
    /* dlsym's object pointer is copied into the function pointer byte by byte, because ISO C has
       no conversion between the two. */
    memcpy(&get_list, &symbol, sizeof get_list);
    CK_RV rv = CKR_OK;
    /* zv_eng_dl_sym has already raised its reason here, and rv is still CKR_OK. */
    if (get_list == NULL)
        goto fail;
    if ((rv = get_list(&function_list)) != CKR_OK || function_list == NULL) {
        /* A library that returns CKR_OK but no list is reported as CKR_GENERAL_ERROR. */
        ZV_ENG_RAISE_CKR(rv != CKR_OK ? rv : CKR_GENERAL_ERROR);
        goto fail;
    }
    CK_C_INITIALIZE_ARGS args;
    memset(&args, 0, sizeof args);
    /* No mutex callbacks are given, and the library may use the OS's own locking. */
    args.flags = CKF_OS_LOCKING_OK;
    rv = function_list->C_Initialize(&args);
    if (rv == CKR_OK) {
        engine_initialised = 1;
        return 1;
    }
    /* A library already initialised elsewhere is used as it is. engine_initialised stays 0, so
       that library is never finalised here. */
    if (rv == CKR_CRYPTOKI_ALREADY_INITIALIZED)
        return 1;
    ZV_ENG_RAISE_CKR(rv);
/* Every failure after dlopen clears the state and unloads the library, so the path can be set
   again. */
fail:
    function_list = NULL;
    engine_initialised = 0;
    zv_eng_dl_close(library);
    library = NULL;
    return 0;
}

int zv_eng_standalone_set_rand_token(ENGINE *e, const char *uri)
{
    (void)e;
    if (function_list == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_NO_PKCS11_LIBRARY_LOADED);
        return 0;
    }
    zv_eng_device_list devices;
    if (!zv_eng_get_devices(function_list, &devices))
        return 0;
    int ok = 0;
    /* A missing token is reported before the URI is read. */
    if (devices.count == 0) {
        ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_FIND_TOKEN);
    } else if (zv_eng_p11_uri_parse(zv_eng_match_token, &devices, zv_eng_string_view_from_cstr(uri)) > 0) {
        if (devices.count == 0) {
            ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_FIND_TOKEN);
        } else {
            /* The first device left by the URI is used, with a read-only session. */
            zv_eng_p11_session sess = zv_eng_open_session(function_list, devices.items[0].slot, false);
            if (sess.rec != NULL) {
                /* The session is released here only when zv_eng_rand_set_token fails; after
                   success it is left to the rand code. */
                ok = zv_eng_rand_set_token(&sess);
                if (!ok)
                    zv_eng_p11_sess_release(&sess);
            }
        }
    }
    zv_eng_device_list_free(&devices);
    return ok;
}
