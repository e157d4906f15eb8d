/* The engine's identity and lifecycle: creation, binding, initialisation,
 * finishing, destruction and unloading, the NID list with its key methods, and
 * the entry points through which OpenSSL's dynamic loader could bind it. */
#include "engine/engine.h"

#include <string.h>

#include <openssl/crypto.h>

#include "engine/ciphers.h"
#include "engine/crypt_holder.h"
#include "engine/digests.h"
#include "engine/ec_key.h"
#include "engine/engine_errors.h"
#include "engine/engine_pointer.h"
#include "engine/gost_errors.h"
#include "engine/orig/gost_ameth.h"
#include "engine/orig/gost_pmeth.h"
#include "engine/rand.h"
#include "engine/standalone/standalone.h"

/* The standalone argument of the last successful bind. */
static int zv_standalone = 0;

/* OpenSSL releases up to 1.1.1g had no Magma MAC, the last entry. */
#define ZV_ENG_LAST_WITHOUT_MAGMA_MAC 0x10101007UL

static const int zv_eng_nids[] = {
    NID_id_GostR3410_2001,      /* 811 */
    NID_id_Gost28147_89_MAC,    /* 815 */
    NID_id_GostR3410_2012_256,  /* 979 */
    NID_id_GostR3410_2012_512,  /* 980 */
    NID_gost_mac_12,            /* 976 */
    NID_kuznyechik_mac,         /* 1017 */
    NID_magma_mac,              /* 1192 */
};
#define ZV_ENG_NID_SLOTS (sizeof(zv_eng_nids) / sizeof(zv_eng_nids[0]))

static EVP_PKEY_ASN1_METHOD *ameths[ZV_ENG_NID_SLOTS];
static EVP_PKEY_METHOD *pmeths[ZV_ENG_NID_SLOTS];

/* The order in which methods are built; they are freed in the reverse. */
static const struct {
    int nid;
    const char *pem_name;
    const char *info;
} method_order[] = {
    {NID_id_GostR3410_2001, "gost2001", "GOST R 34.10-2001"},
    {NID_id_GostR3410_2012_256, "gost2012_256", "GOST R 34.10-2012 with 256 bit modulus"},
    {NID_id_GostR3410_2012_512, "gost2012_512", "GOST R 34.10-2012 with 512 bit modulus"},
    {NID_id_Gost28147_89_MAC, "gost-mac", "GOST 28147-89 MAC"},
    {NID_gost_mac_12, "gost-mac-12", "GOST 28147-89 MAC with 2012 params"},
    {NID_magma_mac, "magma-mac", "GOST 34.13-2018 MAC with GOST 34.12-2018 Magma cipher"},
    {NID_kuznyechik_mac, "kuznyechik-mac", "GOST 34.13-2018 MAC with GOST 34.12-2018 Kuznechik cipher"},
};
#define ZV_ENG_METHOD_COUNT (sizeof(method_order) / sizeof(method_order[0]))

static int nid_count(void)
{
    return OpenSSL_version_num() <= ZV_ENG_LAST_WITHOUT_MAGMA_MAC ? 6 : 7;
}

static int slot_of(int nid)
{
    for (int i = 0; i < nid_count(); ++i)
        if (zv_eng_nids[i] == nid)
            return i;
    return -1;
}

/* The NID list for a null output; else the method of nid, or null and 0 for
 * a NID the engine does not serve. */
static int zv_eng_pkey_meths(ENGINE *e, EVP_PKEY_METHOD **out, const int **nids, int nid)
{
    (void)e;
    if (out == NULL) {
        *nids = zv_eng_nids;
        return nid_count();
    }
    const int slot = slot_of(nid);
    *out = slot < 0 ? NULL : pmeths[slot];
    return slot >= 0;
}

static int zv_eng_pkey_asn1_meths(ENGINE *e, EVP_PKEY_ASN1_METHOD **out, const int **nids, int nid)
{
    (void)e;
    if (out == NULL) {
        *nids = zv_eng_nids;
        return nid_count();
    }
    const int slot = slot_of(nid);
    *out = slot < 0 ? NULL : ameths[slot];
    return slot >= 0;
}

/* The slot of the i-th entry of the build order, or -1 when this OpenSSL
 * has no such NID. */
static int built_slot(size_t i)
{
    return slot_of(method_order[i].nid);
}

/* Frees every method built, key methods first, each kind last built first. */
static void free_methods(void)
{
    for (size_t i = ZV_ENG_METHOD_COUNT; i-- > 0;) {
        const int slot = built_slot(i);
        if (slot >= 0) {
            EVP_PKEY_meth_free(pmeths[slot]);
            pmeths[slot] = NULL;
        }
    }
    for (size_t i = ZV_ENG_METHOD_COUNT; i-- > 0;) {
        const int slot = built_slot(i);
        if (slot >= 0) {
            EVP_PKEY_asn1_free(ameths[slot]);
            ameths[slot] = NULL;
        }
    }
}

/* OpenSSL calls this when the first functional reference is taken. */
static int zv_eng_init(ENGINE *e)
{
    (void)e;
    int ok = 1;
    for (size_t i = 0; ok && i < ZV_ENG_METHOD_COUNT; ++i) {
        const int slot = built_slot(i);
        if (slot >= 0)
            ok = zv_eng_register_ameth_gost(method_order[i].nid, &ameths[slot], method_order[i].pem_name,
                                            method_order[i].info);
    }
    for (size_t i = 0; ok && i < ZV_ENG_METHOD_COUNT; ++i) {
        const int slot = built_slot(i);
        if (slot >= 0)
            ok = zv_eng_register_pmeth_gost(method_order[i].nid, &pmeths[slot], 0);
    }
    if (ok)
        ok = zv_eng_crypt_holder_init();
    if (!ok)
        free_methods();
    return ok;
}

/* OpenSSL calls this when the last functional reference goes. */
static int zv_eng_finish(ENGINE *e)
{
    (void)e;
    zv_eng_crypt_holder_finish();
    free_methods();
    return 1;
}

/* Releases what bind made beyond the ENGINE's own settings. */
static int release_bound_resources(ENGINE *e, int standalone)
{
    int ok = 1;
    if (standalone && !zv_eng_standalone_destroy(e))
        ok = 0;
    if (!destroy_digests(e))
        ok = 0;
    if (!destroy_ciphers(e))
        ok = 0;
    if (!destroy_ec_key_method())
        ok = 0;
    zv_eng_init_lock_free();
    zv_eng_unload_error_strings();
    zv_eng_unload_gost_error_strings();
    return ok;
}

/* OpenSSL calls this when the last structural reference goes. */
static int zv_eng_destroy(ENGINE *e)
{
    zv_eng_set_engine(NULL);
    int ok = zv_eng_rand_reset();
    const int standalone = zv_standalone;
    zv_standalone = 0;
    if (!release_bound_resources(e, standalone))
        ok = 0;
    return ok;
}

static int zv_eng_bind(ENGINE *e, int standalone)
{
    if (!ENGINE_set_name(e, ZV_ENG_NAME) || !ENGINE_set_flags(e, ENGINE_FLAGS_NO_REGISTER_ALL) ||
        !ENGINE_set_pkey_meths(e, zv_eng_pkey_meths) || !ENGINE_set_pkey_asn1_meths(e, zv_eng_pkey_asn1_meths) ||
        !ENGINE_set_init_function(e, zv_eng_init) || !ENGINE_set_finish_function(e, zv_eng_finish))
        return 0;

    zv_eng_load_gost_error_strings();
    zv_eng_load_error_strings();

    if (!zv_eng_init_lock_new())
        goto unload_strings;
    if (!create_ec_key_method())
        goto free_lock;
    if (!create_ciphers(e))
        goto free_ec_key_method;
    if (!create_digests(e))
        goto free_ciphers;
    if (standalone && !zv_eng_standalone_init(e))
        goto free_digests;
    if (!zv_eng_rand_init())
        goto standalone_teardown;
    if (!ENGINE_set_destroy_function(e, zv_eng_destroy))
        goto reset_rand;

    zv_eng_set_engine(e);
    zv_standalone = standalone;
    return 1;

reset_rand:
    zv_eng_rand_reset();
standalone_teardown:
    if (standalone)
        zv_eng_standalone_destroy(e);
free_digests:
    destroy_digests(e);
free_ciphers:
    destroy_ciphers(e);
free_ec_key_method:
    destroy_ec_key_method();
free_lock:
    zv_eng_init_lock_free();
unload_strings:
    zv_eng_unload_error_strings();
    zv_eng_unload_gost_error_strings();
    return 0;
}

int zv_eng_create(void)
{
    ENGINE *e = ENGINE_new();
    if (e == NULL)
        return 0;
    if (zv_eng_get_engine() != NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_ENGINE_HAS_BEEN_ALREADY_CREATED);
        ENGINE_free(e);
        return 0;
    }
    if (!ENGINE_set_id(e, ZV_ENG_ID) || !zv_eng_bind(e, 0) || !ENGINE_add(e)) {
        /* Freeing a bound engine runs its destroy callback, which releases
         * what bind made. */
        ENGINE_free(e);
        return 0;
    }
    return 1;
}

int zv_eng_unload_engine(void)
{
    ENGINE *e = zv_eng_get_engine();
    if (e == NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_ENGINE_HAS_NOT_BEEN_INITIALIZED);
        return 0;
    }
    if (!ENGINE_remove(e) || !ENGINE_free(e))
        return 0;
    if (zv_eng_get_engine() != NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_REFERENCES_REMAINED);
        return 0;
    }
    return 1;
}

/* Dynamic-engine entry points: OpenSSL's dynamic loader calls them when the
 * engine is loaded as a shared object; the program itself never does. */
unsigned long v_check(unsigned long version)
{
    return version >= OSSL_DYNAMIC_OLDEST ? OSSL_DYNAMIC_OLDEST : 0;
}

int bind_engine(ENGINE *e, const char *id, const dynamic_fns *fns)
{
    if (ENGINE_get_static_state() != fns->static_state) {
        CRYPTO_set_mem_functions(fns->mem_fns.malloc_fn, fns->mem_fns.realloc_fn, fns->mem_fns.free_fn);
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, NULL);
    }
    if (id != NULL && strcmp(id, ZV_ENG_ID) != 0) {
        ZV_ENG_RAISE(ZV_ENG_R_WRONG_ENGINE_ID);
        return 0;
    }
    if (zv_eng_get_engine() != NULL) {
        ZV_ENG_RAISE(ZV_ENG_R_ENGINE_HAS_BEEN_ALREADY_CREATED);
        return 0;
    }
    if (!ENGINE_set_id(e, ZV_ENG_ID))
        return 0;
    return zv_eng_bind(e, 1);
}
