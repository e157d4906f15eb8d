/*
 * Thin wrappers over dlopen, dlsym and dlclose that raise an engine reason on failure. RTLD_NOW
 * resolves every symbol at load time, so an incomplete library fails in zv_eng_dl_open rather than
 * on its first call.
 */
#include "engine/standalone/dl.h"

#include <dlfcn.h>
#include <stddef.h>

#include "engine/engine_errors.h"

void *zv_eng_dl_open(const char *path)
{
    void *handle = dlopen(path, RTLD_NOW);
    if (handle == NULL)
        ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_LOAD_LIBRARY);
    return handle;
}

void *zv_eng_dl_sym(void *handle, const char *name)
{
    void *address = dlsym(handle, name);
    if (address == NULL)
        ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_FIND_SYMBOL_IN_LIBRARY);
    return address;
}

int zv_eng_dl_close(void *handle)
{
    if (dlclose(handle) != 0) {
        ZV_ENG_RAISE(ZV_ENG_R_COULD_NOT_UNLOAD_LIBRARY);
        return 0;
    }
    return 1;
}
