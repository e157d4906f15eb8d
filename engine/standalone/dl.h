/* Loading the PKCS#11 library of standalone mode by path. */
#ifndef ZV_ENGINE_STANDALONE_DL_H
#define ZV_ENGINE_STANDALONE_DL_H

#ifdef __cplusplus
extern "C" {
#endif

/* dlopen (RTLD_NOW); NULL with "could_not_load_library". */
void *zv_eng_dl_open(const char *path);
/* dlsym; NULL with "could_not_find_symbol_in_library". */
void *zv_eng_dl_sym(void *handle, const char *name);
/* dlclose; 0 with "could_not_unload_library". */
int zv_eng_dl_close(void *handle);

#ifdef __cplusplus
}
#endif

#endif
