/*
 * Builds one test ENGINE for the whole process: make_engine loads error strings, sets up the lock,
 * EC key method and ciphers, registers a GOST key method and ASN.1 method for each key_types
 * entry, then hands OpenSSL the lookup callbacks, initializes the engine and makes it the default
 * for ciphers and both kinds of key method. pkey_meths and asn1_meths answer OpenSSL's queries
 * from the nids, pmeths and ameths arrays, which make_engine fills at matching indices before the
 * callbacks are installed. Any failing step throws runtime_error.
 */
#include "test_engine.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdio>
#include <stdexcept>

#include "engine/ciphers.h"
#include "engine/crypt_holder.h"
#include "engine/ec_key.h"
#include "engine/engine_errors.h"
#include "engine/gost_errors.h"
#include "engine/orig/gost_ameth.h"
#include "engine/orig/gost_pmeth.h"

namespace zv_test {
namespace {

struct KeyType {
    int nid;
    const char *pem;
    const char *info;
};

const KeyType key_types[] = {
    {NID_id_GostR3410_2001, "gost2001", "GOST R 34.10-2001"},
    {NID_id_Gost28147_89_MAC, "gost-mac", "GOST 28147-89 MAC"},
    {NID_id_GostR3410_2012_256, "gost2012_256", "GOST R 34.10-2012 with 256 bit modulus"},
    {NID_id_GostR3410_2012_512, "gost2012_512", "GOST R 34.10-2012 with 512 bit modulus"},
    {NID_gost_mac_12, "gost-mac-12", "GOST 28147-89 MAC with 2012 params"},
    {NID_kuznyechik_mac, "kuznyechik-mac", "Kuznyechik MAC"},
    {NID_magma_mac, "magma-mac", "Magma MAC"},
};
constexpr int key_type_count = sizeof(key_types) / sizeof(key_types[0]);

// Filled by make_engine at the same index as key_types; the callbacks hand this array to OpenSSL
// as the supported nid list.
int nids[key_type_count];
EVP_PKEY_METHOD *pmeths[key_type_count];
EVP_PKEY_ASN1_METHOD *ameths[key_type_count];

// Linear search over key_types; -1 marks an unsupported nid.
int find(int nid)
{
    for (int i = 0; i < key_type_count; ++i)
        if (key_types[i].nid == nid)
            return i;
    return -1;
}

// OpenSSL's ENGINE convention: a null out asks for the nid list and its count; otherwise one nid
// is looked up, returning 1 with the method or 0 with null.
int pkey_meths(ENGINE *, EVP_PKEY_METHOD **out, const int **list, int nid)
{
    if (out == nullptr) {
        *list = nids;
        return key_type_count;
    }
    const int i = find(nid);
    *out = i >= 0 ? pmeths[i] : nullptr;
    return i >= 0;
}

int asn1_meths(ENGINE *, EVP_PKEY_ASN1_METHOD **out, const int **list, int nid)
{
    if (out == nullptr) {
        *list = nids;
        return key_type_count;
    }
    const int i = find(nid);
    *out = i >= 0 ? ameths[i] : nullptr;
    return i >= 0;
}

int engine_init(ENGINE *)
{
    // Runs when ENGINE_init is called in make_engine, so the crypt holder exists before any cipher
    // is used.
    return zv_eng_crypt_holder_init();
}

ENGINE *make_engine()
{
    ENGINE *e = ENGINE_new();
    if (e == nullptr || !ENGINE_set_id(e, "zv-test-ciphers") || !ENGINE_set_name(e, "test"))
        throw std::runtime_error("ENGINE_new");
    // Error strings come first so that failures in the steps below are readable on the error
    // queue.
    zv_eng_load_gost_error_strings();
    zv_eng_load_error_strings();
    if (!zv_eng_init_lock_new() || !create_ec_key_method() || !create_ciphers(e))
        throw std::runtime_error("engine bind steps");
    for (int i = 0; i < key_type_count; ++i) {
        nids[i] = key_types[i].nid;
        // Each method is written into the array slot matching its nid, which is what find later
        // returns.
        if (!zv_eng_register_pmeth_gost(nids[i], &pmeths[i], 0) ||
            !zv_eng_register_ameth_gost(nids[i], &ameths[i], key_types[i].pem, key_types[i].info))
            throw std::runtime_error("key methods");
    }
    // The init function must be set before ENGINE_init, which calls it; setting the default last
    // makes OpenSSL route these lookups to this engine.
    if (!ENGINE_set_pkey_meths(e, pkey_meths) || !ENGINE_set_pkey_asn1_meths(e, asn1_meths) ||
        !ENGINE_set_init_function(e, engine_init) || !ENGINE_add(e) || !ENGINE_init(e) ||
        !ENGINE_set_default(e, ENGINE_METHOD_CIPHERS | ENGINE_METHOD_PKEY_METHS |
                                   ENGINE_METHOD_PKEY_ASN1_METHS))
        throw std::runtime_error("engine registration");
    return e;
}

} // namespace

ENGINE *engine()
{
    // A static local runs make_engine once; if it throws, the next call tries again. The engine is
    // never freed.
    static ENGINE *e = make_engine();
    return e;
}

std::vector<QueuedError> drain_errors()
{
    std::vector<QueuedError> out;
    unsigned long code;
    // ERR_get_error removes the oldest entry each time and returns 0 once the queue is empty.
    while ((code = ERR_get_error()) != 0)
        out.push_back({ERR_GET_LIB(code), ERR_GET_REASON(code)});
    return out;
}

bool engine_error_queued(int reason)
{
    bool found = false;
    // The loop always runs to the end, so the queue is emptied even after a match.
    for (const auto &e : drain_errors())
        found = found || (e.lib == zv_eng_error_lib() && e.reason == reason);
    return found;
}

std::string to_hex(const unsigned char *data, size_t len)
{
    std::string out;
    // Two hex digits and the terminating NUL.
    char buf[3];
    for (size_t i = 0; i < len; ++i) {
        std::snprintf(buf, sizeof(buf), "%02x", data[i]);
        out += buf;
    }
    return out;
}

} // namespace zv_test
