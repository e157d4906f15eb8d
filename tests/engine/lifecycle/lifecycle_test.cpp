// The engine's NID list and key methods, GOST certificates decoded through it
// once it is the default, and unloading refused while a key of the engine is
// still alive. (Creation and unloading alone: tests/backend/parser.)
#include "engine/engine.h"
#include "engine/engine_errors.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using PkeyHandle = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The reason of the newest error, when it is one of the engine's own.
int lastEngineReason() {
    const unsigned long error = ERR_peek_last_error();
    ERR_clear_error();
    if (ERR_GET_LIB(error) != zv_eng_error_lib()) return -1;
    return ERR_GET_REASON(error);
}

PkeyHandle certificateKey(const std::string& name) {
    std::ifstream file(std::string(ZV_GOST_FIXTURES) + "/" + name, std::ios::binary);
    const std::vector<unsigned char> der{std::istreambuf_iterator<char>(file), {}};
    const unsigned char* in = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509(nullptr, &in, static_cast<long>(der.size())), X509_free);
    if (!x509) return PkeyHandle(nullptr, EVP_PKEY_free);
    return PkeyHandle(X509_get_pubkey(x509.get()), EVP_PKEY_free);
}

TEST(EngineMethods, OffersItsKeyMethodsForItsSevenNidsOnly) {
    ASSERT_EQ(zv_eng_create(), 1);
    ENGINE* engine = zv_eng_get_engine();
    ASSERT_EQ(ENGINE_init(engine), 1);

    const ENGINE_PKEY_METHS_PTR keyMethods = ENGINE_get_pkey_meths(engine);
    const ENGINE_PKEY_ASN1_METHS_PTR asn1Methods = ENGINE_get_pkey_asn1_meths(engine);
    const int* nids = nullptr;
    ASSERT_EQ(keyMethods(engine, nullptr, &nids, 0), 7);
    EXPECT_EQ(std::vector<int>(nids, nids + 7), (std::vector<int>{811, 815, 979, 980, 976, 1017, 1192}));
    ASSERT_EQ(asn1Methods(engine, nullptr, &nids, 0), 7);

    for (const int nid : {811, 815, 979, 980, 976, 1017, 1192}) {
        EVP_PKEY_METHOD* keyMethod = nullptr;
        EVP_PKEY_ASN1_METHOD* asn1Method = nullptr;
        EXPECT_EQ(keyMethods(engine, &keyMethod, nullptr, nid), 1) << nid;
        EXPECT_NE(keyMethod, nullptr) << nid;
        EXPECT_EQ(asn1Methods(engine, &asn1Method, nullptr, nid), 1) << nid;
        EXPECT_NE(asn1Method, nullptr) << nid;
    }
    EVP_PKEY_METHOD* keyMethod = reinterpret_cast<EVP_PKEY_METHOD*>(1);
    EXPECT_EQ(keyMethods(engine, &keyMethod, nullptr, 1193), 0);
    EXPECT_EQ(keyMethod, nullptr);

    const char* pemName = nullptr;
    EVP_PKEY_ASN1_METHOD* asn1Method = nullptr;
    asn1Methods(engine, &asn1Method, nullptr, 980);
    EVP_PKEY_asn1_get0_info(nullptr, nullptr, nullptr, nullptr, &pemName, asn1Method);
    EXPECT_STREQ(pemName, "gost2012_512");

    EXPECT_EQ(ENGINE_finish(engine), 1);
    EXPECT_EQ(zv_eng_unload_engine(), 1);
}

TEST(EngineMethods, DecodesGostKeysAsDefaultAndRefusesToUnloadUnderALiveKey) {
    ASSERT_EQ(zv_eng_create(), 1);
    ENGINE* engine = zv_eng_get_engine();
    ASSERT_EQ(ENGINE_set_default(engine, ENGINE_METHOD_ALL & ~ENGINE_METHOD_RAND), 1);

    const std::pair<const char*, int> certificates[] = {
        {"gost2001.cert.der", 256}, {"gost2012-256.cert.der", 256}, {"gost2012-512.cert.der", 512}};
    for (const auto& [file, bits] : certificates) {
        const PkeyHandle key = certificateKey(file);
        ASSERT_NE(key, nullptr) << file;
        EXPECT_EQ(EVP_PKEY_get_bits(key.get()), bits) << file;
    }

    // Dropping the default-table references as the program does at shutdown:
    // a key of the engine still keeps it alive, so unloading is refused.
    PkeyHandle alive = certificateKey("gost2012-256.cert.der");
    ASSERT_NE(alive, nullptr);
    ENGINE_unregister_pkey_meths(engine);
    ENGINE_unregister_pkey_asn1_meths(engine);
    ENGINE_unregister_ciphers(engine);
    ENGINE_unregister_digests(engine);
    EXPECT_EQ(zv_eng_unload_engine(), 0);
    EXPECT_EQ(lastEngineReason(), ZV_ENG_R_REFERENCES_REMAINED);
    EXPECT_EQ(zv_eng_get_engine(), engine);
    alive.reset();
    EXPECT_EQ(zv_eng_get_engine(), nullptr);

    // Once destroyed, a new engine can be made.
    ASSERT_EQ(zv_eng_create(), 1);
    EXPECT_EQ(zv_eng_unload_engine(), 1);
}

}  // namespace
