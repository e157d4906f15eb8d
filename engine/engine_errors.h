/* The engine's error library: its failures go to OpenSSL's error queue under a
 * library code of its own, with the reasons below. */
#ifndef ZV_ENGINE_ENGINE_ERRORS_H
#define ZV_ENGINE_ENGINE_ERRORS_H

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_ENG_R_ENGINE_HAS_BEEN_ALREADY_CREATED 121
#define ZV_ENG_R_ENGINE_HAS_NOT_BEEN_INITIALIZED 122
#define ZV_ENG_R_REFERENCES_REMAINED 226

/* Queues reason in the engine error library; the function code is ignored. */
void ERR_XTENG_error(int function, int reason, const char *file, int line);
#define ZV_ENG_RAISE(reason) ERR_XTENG_error(0, (reason), __FILE__, __LINE__)

/* The library code, obtained from OpenSSL on first use and kept for the process. */
int zv_eng_error_lib(void);

/* Load and unload the reason texts; each happens once per load cycle. */
int zv_eng_load_error_strings(void);
void zv_eng_unload_error_strings(void);

#ifdef __cplusplus
}
#endif

#endif
