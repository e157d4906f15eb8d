/* The engine's identity and lifecycle. Its methods (keys, ciphers, digests,
 * random numbers) are bound here as they are added. */
#include "engine/engine.h"

#include "engine/engine_errors.h"

/* Set at the end of a successful bind, cleared first thing on destroy. */
static ENGINE *zv_engine = NULL;

ENGINE *zv_eng_get_engine(void)
{
    return zv_engine;
}

/* OpenSSL calls this when the last structural reference goes. */
static int zv_eng_destroy(ENGINE *e)
{
    (void)e;
    zv_engine = NULL;
    zv_eng_unload_error_strings();
    return 1;
}

static int zv_eng_bind(ENGINE *e)
{
    if (!ENGINE_set_name(e, ZV_ENG_NAME) || !ENGINE_set_flags(e, ENGINE_FLAGS_NO_REGISTER_ALL))
        return 0;
    zv_eng_load_error_strings();
    if (!ENGINE_set_destroy_function(e, zv_eng_destroy)) {
        zv_eng_unload_error_strings();
        return 0;
    }
    zv_engine = e;
    return 1;
}

int zv_eng_create(void)
{
    ENGINE *e = ENGINE_new();
    if (e == NULL)
        return 0;
    if (zv_engine != NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_ENGINE_HAS_BEEN_ALREADY_CREATED);
        ENGINE_free(e);
        return 0;
    }
    if (!ENGINE_set_id(e, ZV_ENG_ID) || !zv_eng_bind(e) || !ENGINE_add(e)) {
        /* Freeing a bound engine runs its destroy callback, which clears the record. */
        ENGINE_free(e);
        return 0;
    }
    return 1;
}

int zv_eng_unload_engine(void)
{
    ENGINE *e = zv_engine;
    if (e == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_ENGINE_HAS_NOT_BEEN_INITIALIZED);
        return 0;
    }
    if (!ENGINE_remove(e) || !ENGINE_free(e))
        return 0;
    if (zv_engine != NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_REFERENCES_REMAINED);
        return 0;
    }
    return 1;
}
