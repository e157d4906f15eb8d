// The PKCS#11 provider over the token-module stand-in, loaded by bare name
// through the library path as the program loads the maker's module. Tokens
// are written as token files of the stand-in before the module starts.
#pragma once

#include "backend/source/parser/importer.h"
#include "backend/source/providers/implementations/pkcs_provider.h"
#include "backend/source/store.h"

#include "pkcs11/pkcs11.h"
#include "pkcs11/session.h"
#include "pkcs11/slot.h"

#include "test_support.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

#include <nlohmann/json.hpp>

namespace objects_test {

using Backend::Bytes;
using nlohmann::json;
using ObjectType = Backend::Types::Object::ObjectType;

// Must stay equal to the user PIN written into each token file, since loginUser logs in with it.
inline constexpr char kUserPin[] = "12345678";

// Key and certificate material of the fixtures, as token attributes want it.
struct Material {
    // Member initializers read these files before the constructor body runs. dataFile roots each
    // name at ZV_OBJECTS_DATA.
    Bytes rsaCertificate = dataBytes("rsa.cert.der");
    Bytes ecCertificate = dataBytes("ec.cert.der");
    Bytes caCertificate;
    Bytes rsaSpki = dataBytes("rsa.pub.der");  // made by openssl pkey -pubin -outform DER
    Bytes ecSpki = dataBytes("ec.pub.der");
    // Filled in the constructor from the PKCS#12 files. The listing tests expect a token key built
    // from these numbers to come out as rsaSpki or ecSpki, so each .p12 and .pub.der pair must
    // hold the same key.
    Backend::RsaKeyData rsa;
    Backend::EcKeyData ec;

    // Built once, on the first call, and shared by all tests in the process afterwards.
    static const Material& get() {
        static const Material material;
        return material;
    }

private:
    Material() {
        const auto rsaContainer = Backend::readPkcs12File(dataFile("rsa.p12"));
        // std::get throws if the container's key is not the expected kind, which fails the first
        // test that touches Material.
        rsa = std::get<Backend::RsaKeyData>(Backend::importDataFromPkcs12(rsaContainer.get(), kPassword).key);
        const auto ecContainer = Backend::readPkcs12File(dataFile("ec.p12"));
        ec = std::get<Backend::EcKeyData>(Backend::importDataFromPkcs12(ecContainer.get(), kPassword).key);
        const auto ca = Backend::readX509File(dataFile("ca.cert.pem"));
        caCertificate = Backend::importDataFromX509(ca.get()).certificate;
    }
};

// Token-file attribute sets; `extra` adds or replaces attributes.
inline json withExtra(json attributes, const json& extra) {
    // Top-level keys only: an existing attribute is overwritten, a new one is appended.
    for (const auto& [name, value] : extra.items()) attributes[name] = value;
    return attributes;
}

inline json certificateObject(const std::string& ckaId, const Bytes& value, const json& extra = json::object()) {
    // CKA_VALUE holds the certificate as hex text. Passing empty bytes and then `without` yields a
    // certificate with no value at all.
    json attributes = {{"CKA_CLASS", "CKO_CERTIFICATE"}, {"CKA_CERTIFICATE_TYPE", "CKC_X_509"}, {"CKA_TOKEN", true},
                       {"CKA_ID", ckaId}, {"CKA_VALUE", hex(value)}};
    return withExtra(attributes, extra);
}

inline json rsaPublicKeyObject(const std::string& ckaId, const json& extra = json::object()) {
    const auto& m = Material::get();
    // The RSA numbers come from rsa.p12, so a listing of this key is compared with rsa.pub.der.
    json attributes = {{"CKA_CLASS", "CKO_PUBLIC_KEY"}, {"CKA_KEY_TYPE", "CKK_RSA"}, {"CKA_TOKEN", true},
                       {"CKA_ID", ckaId}, {"CKA_MODULUS", hex(m.rsa.modulus)},
                       {"CKA_PUBLIC_EXPONENT", hex(m.rsa.publicExponent)}};
    return withExtra(attributes, extra);
}

inline json ecPublicKeyObject(const std::string& ckaId, const json& extra = json::object()) {
    const auto& m = Material::get();
    // EC parameters and point come from ec.p12. The listing tests replace one of them through
    // `extra` to make keys that cannot be described.
    json attributes = {{"CKA_CLASS", "CKO_PUBLIC_KEY"}, {"CKA_KEY_TYPE", "CKK_EC"}, {"CKA_TOKEN", true},
                       {"CKA_ID", ckaId}, {"CKA_EC_PARAMS", hex(m.ec.ecParams)}, {"CKA_EC_POINT", hex(m.ec.ecPoint)}};
    return withExtra(attributes, extra);
}

inline json privateKeyObject(const std::string& ckaId, const json& extra = json::object()) {
    // CKA_PRIVATE is set by default; `extra` can replace any of these attributes.
    json attributes = {{"CKA_CLASS", "CKO_PRIVATE_KEY"}, {"CKA_KEY_TYPE", "CKK_RSA"}, {"CKA_TOKEN", true},
                       {"CKA_PRIVATE", true}, {"CKA_ID", ckaId}};
    return withExtra(attributes, extra);
}

// Drops an attribute from a token-file attribute set.
inline json without(json attributes, const std::string& name) {
    attributes.erase(name);
    return attributes;
}

// Each test gets a private token directory; start() then loads the module over whatever token
// files were written into it.
class SoftTokenProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the Xs in place and creates the directory, so dir_ must be copied from
        // pattern only after the call succeeds.
        char pattern[] = "/tmp/zv-objects-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ::setenv("ZV_SOFTTOKEN_DIR", dir_.c_str(), 1);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    // The provider is destroyed before the module is finalized, since it holds the module.
    // remove_all takes an error_code so a failed clean-up does not throw from teardown.
    void TearDown() override {
        provider_.reset();
        if (pkcs11_) pkcs11_->finalize();
        pkcs11_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The defaults make an inserted token. Each attribute set becomes an entry {"attributes": ...}
    // under "objects".
    void writeToken(const std::string& name, const std::string& serial, const json& objects,
                    bool inserted = true, int insertion = 1) {
        json token = {{"label", name},
                      {"model", "ZV Key"},
                      {"serial", serial},
                      {"inserted", inserted},
                      {"insertion", insertion},
                      {"userPin", {{"current", {{"pin", kUserPin}}}}},
                      {"adminPin", {{"current", {{"pin", "87654321"}}}}},
                      {"objects", json::array()}};
        for (const json& attributes : objects) token["objects"].push_back({{"attributes", attributes}});
        const fs::path temp = dir_ / ("." + name + ".tmp");
        // Written under a dot-prefixed temporary name first, then renamed into <name>.json, so a
        // half-written file never carries the .json name.
        std::ofstream(temp) << token.dump(2);
        fs::rename(temp, dir_ / (name + ".json"));
    }

    // Loads the module over the token files written so far.
    void start() {
        // Constructing Pkcs11 loads the module, so ZV_SOFTTOKEN_DIR from SetUp must already be
        // set.
        pkcs11_ = std::make_shared<zorvana::pkcs11::Pkcs11>(zorvana::pkcs11::vendor::kModuleFileName);
        store_ = std::make_shared<Backend::Store>();
        provider_ = std::make_unique<Backend::PkcsProvider>(pkcs11_, store_);

        // RTLD_NOLOAD returns a handle only if the library is already loaded. It fails the test if
        // Pkcs11 loaded a different module.
        void* module = ::dlopen(zorvana::pkcs11::vendor::kModuleFileName, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(module, nullptr);
        resetHooks_ = reinterpret_cast<void (*)()>(::dlsym(module, "zvst_test_reset"));
        // dlclose only drops this extra reference; the module stays loaded through pkcs11_, so
        // both function pointers remain valid.
        failCall_ = reinterpret_cast<void (*)(const char*, unsigned long, CK_RV)>(::dlsym(module, "zvst_test_fail_call"));
        ::dlclose(module);
        // ASSERT in a void function only returns from start, and the test continues; a test
        // calling a hook after this failure would call through a null pointer.
        ASSERT_TRUE(resetHooks_ && failCall_);
        // Clears any hook state from earlier tests that ran in the same module.
        resetHooks_();
    }

    // Handles are issued from 0 in call order and tied to the token's serial in the store. Call
    // only after start(), which creates store_.
    Backend::Types::tid_t addToken(std::uint64_t serial) {
        const Backend::Types::tid_t tid = nextTid_++;
        store_->setSerial(tid, serial);
        return tid;
    }

    // A session kept open holds the login: the module logs a token out when
    // its application's last session closes.
    zorvana::pkcs11::Session loginUser(const std::string& serialText) {
        // Matches tokens by their serial text, as written by writeToken; tokens in slots with no
        // token are skipped.
        for (const auto& slot : pkcs11_->getSlots(true)) {
            auto token = slot->getToken();
            if (token && token->getSerialNumber() == serialText) {
                auto session = token->openSession(CKF_RW_SESSION);
                session.login(kUserPin, zorvana::pkcs11::UserType::User);
                return session;
            }
        }
        // Reached when no slot holds a token with that serial text.
        throw std::runtime_error("no token " + serialText);
    }

    fs::path dir_;
    std::shared_ptr<zorvana::pkcs11::Pkcs11> pkcs11_;
    std::shared_ptr<Backend::Store> store_;
    std::unique_ptr<Backend::PkcsProvider> provider_;
    // Both stay null until start() finds them in the loaded module.
    void (*resetHooks_)() = nullptr;
    void (*failCall_)(const char*, unsigned long, CK_RV) = nullptr;
    Backend::Types::tid_t nextTid_ = 0;
};

}  // namespace objects_test
