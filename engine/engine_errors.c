/*
 * Gives the engine an OpenSSL error library: a code taken once from OpenSSL, a function that
 * queues reasons under it, and reason texts loaded and unloaded under a flag.
 */
#include "engine/engine_errors.h"

#include <openssl/err.h>

/* 0 means no code has been taken yet; it is never reset, so the reasons keep one code for the
   whole process. */
static int error_lib_code = 0;
static int error_strings_loaded = 0;

static ERR_STRING_DATA reason_texts[] = {
    {ERR_PACK(0, 0, ZV_ENG_R_ENGINE_HAS_BEEN_ALREADY_CREATED), "engine_has_been_already_created"},
    {ERR_PACK(0, 0, ZV_ENG_R_ENGINE_HAS_NOT_BEEN_INITIALIZED), "engine_has_not_been_initialized"},
    {ERR_PACK(0, 0, ZV_ENG_R_REFERENCES_REMAINED), "references_remained"},
    {0, NULL},
};

int zv_eng_error_lib(void)
{
    if (error_lib_code == 0)
        error_lib_code = ERR_get_next_error_library();
    return error_lib_code;
}

void ERR_XTENG_error(int function, int reason, const char *file, int line)
{
    (void)function;
    const int lib = zv_eng_error_lib();
    /* Starts a new queue record; the debug location and the reason are then set on it. */
    ERR_new();
    ERR_set_debug(file, line, "ERR_XTENG_error");
    ERR_set_error(lib, reason, NULL);
}

int zv_eng_load_error_strings(void)
{
    const int lib = zv_eng_error_lib();
    if (!error_strings_loaded) {
        /* ERR_load_strings packs lib into each entry, since the entries were built with library 0. */
        ERR_load_strings(lib, reason_texts);
        error_strings_loaded = 1;
    }
    return 1;
}

void zv_eng_unload_error_strings(void)
{
    if (error_strings_loaded) {
        ERR_unload_strings(error_lib_code, reason_texts);
        error_strings_loaded = 0;
    }
}
