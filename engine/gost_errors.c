/*
 * Registers an OpenSSL error library for GOST failures and raises reasons in it. The library code
 * is requested from OpenSSL lazily and cached in file state, so raising an error, loading texts
 * and unloading texts all use one code. The reason table is packed with library zero and handed to
 * ERR_load_strings together with that code. Load and unload are guarded by a flag, so repeated
 * calls do nothing.
 */
#include "engine/gost_errors.h"

#include <stddef.h>

#include <openssl/err.h>

/* Zero means no library code has been requested yet; zv_eng_gost_error_lib replaces it with the
   code OpenSSL hands out. */
static int gost_lib_code = 0;
/* Set by loading and cleared by unloading, so each does its work once per cycle however many times
   it is called. */
static int gost_strings_loaded = 0;

/* Sorted by text, then the reasons of the CMS recipient handling. */
static ERR_STRING_DATA gost_reason_texts[] = {
    {ERR_PACK(0, 0, ZV_GOST_R_BAD_KEY_PARAMETERS_FORMAT), "bad key parameters format"},
    {ERR_PACK(0, 0, ZV_GOST_R_BAD_PKEY_PARAMETERS_FORMAT), "bad pkey parameters format"},
    {ERR_PACK(0, 0, ZV_GOST_R_CANNOT_PACK_EPHEMERAL_KEY), "cannot pack ephemeral key"},
    {ERR_PACK(0, 0, ZV_GOST_R_CTRL_CALL_FAILED), "ctrl call failed"},
    {ERR_PACK(0, 0, ZV_GOST_R_ERROR_COMPUTING_SHARED_KEY), "error computing shared key"},
    {ERR_PACK(0, 0, ZV_GOST_R_ERROR_PARSING_KEY_TRANSPORT_INFO), "error parsing key transport info"},
    {ERR_PACK(0, 0, ZV_GOST_R_ERROR_POINT_MUL), "error point mul"},
    {ERR_PACK(0, 0, ZV_GOST_R_INCOMPATIBLE_ALGORITHMS), "incompatible algorithms"},
    {ERR_PACK(0, 0, ZV_GOST_R_INCOMPATIBLE_PEER_KEY), "incompatible peer key"},
    {ERR_PACK(0, 0, ZV_GOST_R_INVALID_CIPHER_PARAM_OID), "invalid cipher param oid"},
    {ERR_PACK(0, 0, ZV_GOST_R_INVALID_CIPHER_PARAMS), "invalid cipher params"},
    {ERR_PACK(0, 0, ZV_GOST_R_INVALID_DIGEST_TYPE), "invalid digest type"},
    {ERR_PACK(0, 0, ZV_GOST_R_INVALID_IV_LENGTH), "invalid iv length"},
    {ERR_PACK(0, 0, ZV_GOST_R_INVALID_MAC_KEY_LENGTH), "invalid mac key length"},
    {ERR_PACK(0, 0, ZV_GOST_R_INVALID_MAC_KEY_SIZE), "invalid mac key size"},
    {ERR_PACK(0, 0, ZV_GOST_R_INVALID_MAC_PARAMS), "invalid mac params"},
    {ERR_PACK(0, 0, ZV_GOST_R_INVALID_MAC_SIZE), "invalid mac size"},
    {ERR_PACK(0, 0, ZV_GOST_R_INVALID_PARAMSET), "invalid paramset"},
    {ERR_PACK(0, 0, ZV_GOST_R_KEY_IS_NOT_INITIALIZED), "key is not initialized"},
    {ERR_PACK(0, 0, ZV_GOST_R_KEY_PARAMETERS_MISSING), "key parameters missing"},
    {ERR_PACK(0, 0, ZV_GOST_R_MAC_KEY_NOT_SET), "mac key not set"},
    {ERR_PACK(0, 0, ZV_GOST_R_NO_PARAMETERS_SET), "no parameters set"},
    {ERR_PACK(0, 0, ZV_GOST_R_NO_PEER_KEY), "no peer key"},
    {ERR_PACK(0, 0, ZV_GOST_R_NO_PRIVATE_PART_OF_NON_EPHEMERAL_KEYPAIR), "no private part of non ephemeral keypair"},
    {ERR_PACK(0, 0, ZV_GOST_R_PUBLIC_KEY_UNDEFINED), "public key undefined"},
    {ERR_PACK(0, 0, ZV_GOST_R_RNG_ERROR), "rng error"},
    {ERR_PACK(0, 0, ZV_GOST_R_SIGNATURE_MISMATCH), "signature mismatch"},
    {ERR_PACK(0, 0, ZV_GOST_R_SIGNATURE_PARTS_GREATER_THAN_Q), "signature parts greater than q"},
    {ERR_PACK(0, 0, ZV_GOST_R_UKM_NOT_SET), "ukm not set"},
    {ERR_PACK(0, 0, ZV_GOST_R_UNSUPPORTED_CIPHER_CTL_COMMAND), "unsupported cipher ctl command"},
    {ERR_PACK(0, 0, ZV_GOST_R_UNSUPPORTED_PARAMETER_SET), "unsupported parameter set"},
    {ERR_PACK(0, 0, ZV_GOST_R_UNSUPPORTED_KARI_CIPHER), "unsupported key agreement cipher"},
    {ERR_PACK(0, 0, ZV_GOST_R_CANNOT_DECODE_ORIGINATOR_KEY), "cannot decode originator key"},
    {ERR_PACK(0, 0, ZV_GOST_R_CANNOT_SET_PEER_KEY), "cannot set peer key"},
    {ERR_PACK(0, 0, ZV_GOST_R_UNSUPPORTED_RECIPIENT_INFO), "unsupported recipient info"},
    {ERR_PACK(0, 0, ZV_GOST_R_NO_CIPHER_CONTEXT), "no cipher context"},
    {ERR_PACK(0, 0, ZV_GOST_R_NO_KEY_CONTEXT_DATA), "no key context data"},
    {ERR_PACK(0, 0, ZV_GOST_R_CANNOT_GET_RECIPIENT_ALGORITHM), "cannot get recipient algorithm"},
    {ERR_PACK(0, 0, ZV_GOST_R_NO_ORIGINATOR_KEY), "no originator key"},
    {ERR_PACK(0, 0, ZV_GOST_R_UKM_TOO_SHORT), "ukm too short"},
    {0, NULL},
};

int zv_eng_gost_error_lib(void)
{
    /* The first call fetches a fresh library code; later calls, including those after unload,
       return the same value because nothing resets it. */
    if (gost_lib_code == 0)
        gost_lib_code = ERR_get_next_error_library();
    return gost_lib_code;
}

/* Builds a new error queue entry in three steps: start a record, attach file and line under this
   function's name rather than the caller's, then set library and reason with no extra data. */
void ERR_GOST_error(int function, int reason, const char *file, int line)
{
    (void)function;
    const int lib = zv_eng_gost_error_lib();
    ERR_new();
    ERR_set_debug(file, line, "ERR_GOST_error");
    ERR_set_error(lib, reason, NULL);
}

int zv_eng_load_gost_error_strings(void)
{
    /* Fetching the code first means gost_lib_code is set before unload later reads the variable
       directly. */
    const int lib = zv_eng_gost_error_lib();
    if (!gost_strings_loaded) {
        /* The table's entries carry only reasons, with library zero; the library code passed here
           is what ties the texts to this library. */
        ERR_load_strings(lib, gost_reason_texts);
        gost_strings_loaded = 1;
    }
    return 1;
}

void zv_eng_unload_gost_error_strings(void)
{
    if (gost_strings_loaded) {
        /* Uses the cached code, which loading has already obtained, and the same table, so the
           texts registered by load are removed. */
        ERR_unload_strings(gost_lib_code, gost_reason_texts);
        gost_strings_loaded = 0;
    }
}
