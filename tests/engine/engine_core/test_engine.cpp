/*
 * Builds a process-wide test ENGINE that serves the engine core's GOST ASN.1 methods, plus empty
 * key methods, for seven NIDs. It also provides helpers that load fixtures through that engine.
 * makeEngine sets the callbacks, loads the error strings, and creates the initialisation lock and
 * the EC_KEY_METHOD. It then calls ENGINE_init, whose init function registers an ASN.1 method per
 * NID and starts the crypt holder. testEngine builds the engine once, and loadCert and loadKey
 * call it before decoding.
 */
#include "test_engine.h"

#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <cstdlib>

#include "engine/crypt_holder.h"
#include "engine/ec_key.h"
#include "engine/engine_errors.h"
#include "engine/gost_errors.h"
#include "engine/orig/gost_ameth.h"

namespace engine_core_test {
namespace {

// Index i in kNids, methods, keyMethods and engineInit's names table must all refer to the same
// NID.
const int kNids[] = {NID_id_GostR3410_2001, NID_id_Gost28147_89_MAC, NID_id_GostR3410_2012_256,
                     NID_id_GostR3410_2012_512, NID_gost_mac_12, NID_kuznyechik_mac, NID_magma_mac};
constexpr int kCount = sizeof(kNids) / sizeof(kNids[0]);
EVP_PKEY_ASN1_METHOD *methods[kCount] = {};

int asn1Meths(ENGINE *, EVP_PKEY_ASN1_METHOD **out, const int **nids, int nid)
{
    // OpenSSL calls with out null to list the NIDs, and the return value is their count.
    if (out == nullptr) {
        *nids = kNids;
        return kCount;
    }
    for (int i = 0; i < kCount; ++i)
        if (kNids[i] == nid) {
            *out = methods[i];
            return 1;
        }
    *out = nullptr;
    // An unlisted NID gets null and 0.
    return 0;
}

// OpenSSL decodes a public key through an engine's ASN.1 method only when
// that engine also offers a key method for the NID: empty ones do here.
EVP_PKEY_METHOD *keyMethods[kCount] = {};

int pkeyMeths(ENGINE *, EVP_PKEY_METHOD **out, const int **nids, int nid)
{
    if (out == nullptr) {
        *nids = kNids;
        return kCount;
    }
    for (int i = 0; i < kCount; ++i)
        if (kNids[i] == nid) {
            // Created on the first request for each NID and reused on later calls.
            if (keyMethods[i] == nullptr)
                keyMethods[i] = EVP_PKEY_meth_new(nid, 0);
            *out = keyMethods[i];
            return 1;
        }
    *out = nullptr;
    return 0;
}

int engineInit(ENGINE *)
{
    const struct {
        int nid;
        const char *pem, *info;
    } names[] = {{NID_id_GostR3410_2001, "gost2001", "GOST R 34.10-2001"},
                 {NID_id_Gost28147_89_MAC, "gost-mac", "GOST 28147-89 MAC"},
                 {NID_id_GostR3410_2012_256, "gost2012_256", "GOST R 34.10-2012 with 256 bit modulus"},
                 {NID_id_GostR3410_2012_512, "gost2012_512", "GOST R 34.10-2012 with 512 bit modulus"},
                 {NID_gost_mac_12, "gost-mac-12", "GOST 28147-89 MAC with 2012 params"},
                 {NID_kuznyechik_mac, "kuznyechik-mac", "Kuznyechik MAC"},
                 {NID_magma_mac, "magma-mac", "Magma MAC"}};
    // Stops at the first failed registration, which makes ENGINE_init fail and makeEngine return
    // null.
    for (int i = 0; i < kCount; ++i)
        if (!zv_eng_register_ameth_gost(names[i].nid, &methods[i], names[i].pem, names[i].info))
            return 0;
    return zv_eng_crypt_holder_init();
}

ENGINE *makeEngine()
{
    ENGINE *e = ENGINE_new();
    if (e == nullptr || !ENGINE_set_id(e, "zvcoretest") || !ENGINE_set_name(e, "engine core test")
        || !ENGINE_set_pkey_asn1_meths(e, asn1Meths)
        || !ENGINE_set_pkey_meths(e, pkeyMeths) || !ENGINE_set_init_function(e, engineInit))
        return nullptr;
    zv_eng_load_gost_error_strings();
    zv_eng_load_error_strings();
    // The lock and key method must exist before ENGINE_init runs engineInit.
    if (!zv_eng_init_lock_new() || !create_ec_key_method())
        return nullptr;
    if (!ENGINE_add(e) || !ENGINE_init(e) || !ENGINE_set_default(e, ENGINE_METHOD_PKEY_ASN1_METHS | ENGINE_METHOD_PKEY_METHS))
        return nullptr;
    return e;
}

} // namespace

ENGINE *testEngine()
{
    // A function-local static, so it is built on the first call only and its initialisation is
    // thread-safe. A failed build stays null and makes every call abort.
    static ENGINE *engine = makeEngine();
    if (engine == nullptr)
        std::abort();
    return engine;
}

} // namespace engine_core_test

#include <openssl/err.h>
#include <openssl/pem.h>

#include <fstream>
#include <sstream>

namespace engine_core_test {

std::string fixture(const std::string &name)
{
    // Reads the file in binary mode from the directory named by the ZV_ENGINE_CORE_DATA macro.
    std::ifstream in(std::string(ZV_ENGINE_CORE_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

X509 *loadCert(const std::string &name)
{
    testEngine();
    const std::string pem = fixture(name + ".crt.pem");
    BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    // Returns null if parsing fails. The caller owns the certificate and must free it.
    X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

EVP_PKEY *loadKey(const std::string &name)
{
    testEngine();
    const std::string pem = fixture(name + ".key.pem");
    BIO *bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    PKCS8_PRIV_KEY_INFO *p8 = PEM_read_bio_PKCS8_PRIV_KEY_INFO(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // EVP_PKCS82PKEY decodes through the engine's ASN.1 methods, which is why testEngine runs
    // first.
    EVP_PKEY *pkey = p8 != nullptr ? EVP_PKCS82PKEY(p8) : nullptr;
    PKCS8_PRIV_KEY_INFO_free(p8);
    return pkey;
}

bool popReason(int lib, int reason)
{
    bool found = false;
    // Drains the whole queue even after a match, so the next check starts from an empty queue.
    for (unsigned long e; (e = ERR_get_error()) != 0;)
        found = found || (ERR_GET_LIB(e) == lib && ERR_GET_REASON(e) == reason);
    return found;
}

} // namespace engine_core_test
