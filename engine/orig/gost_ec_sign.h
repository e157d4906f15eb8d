/* The GOST R 34.10 parameter sets the engine knows, and the OpenSSL group of
 * a key built from them. */
#ifndef ZV_ENGINE_ORIG_GOST_EC_SIGN_H
#define ZV_ENGINE_ORIG_GOST_EC_SIGN_H

#include <openssl/ec.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One parameter set; numbers as hexadecimal text. */
typedef struct zv_eng_ec_params {
    int nid;
    const char *a;
    const char *b;
    const char *p;
    const char *q;
    const char *x;
    const char *y;
    const char *cofactor;
} zv_eng_ec_params;

/* The row of paramset_nid in the table of key type nid (811, 979, 980);
 * NULL when there is none. */
const zv_eng_ec_params *zv_eng_find_ec_params(int nid, int paramset_nid);

/* Sets the group of paramset_nid (curve name set to it) on key, built from
 * the table on first use and kept for later keys. 1 or 0, errors in the
 * GOST library. */
int fill_gost_ec_params(EC_KEY *key, int paramset_nid);

/* The kept groups live from engine bind to destroy: init makes their lock
 * (1, or 0 when it cannot be made), free releases the groups and the lock. */
int zv_eng_ec_groups_init(void);
void zv_eng_ec_groups_free(void);

#ifdef __cplusplus
}
#endif

#endif
