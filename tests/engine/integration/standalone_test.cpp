// Standalone mode as OpenSSL's dynamic loader would set it up: the engine
// bound by its entry point, the token module given by "pkcs11_path", GOST
// key pairs loaded by "pkcs11:" URI, signing on the token. Its own process:
// only one engine can exist, and here it is the standalone one.
#include "integration_support.h"
#include "tests/engine/engine_p11/p11_fixture.h"

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <string>

// The engine's dynamic entry point, called directly here as the loader would call it; the tests
// expect 1 when it binds and 0 when it refuses.
extern "C" int bind_engine(ENGINE* e, const char* id, const dynamic_fns* fns);

namespace {

using namespace zv_int;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The PKCS#11 module given to the engine through "pkcs11_path" and reopened later by moduleHook.
const std::string kModule = std::string(ZV_LIBRARY_DIR) + "/libzvpkcs11vpx.so";

// What the dynamic loader hands over: this process's own OpenSSL state.
dynamic_fns loaderFunctions() {
    // Zero-initialised, then filled with this process's static state and memory functions, so the
    // bound engine works on the same OpenSSL state and allocator as the test.
    dynamic_fns fns{};
    fns.static_state = ENGINE_get_static_state();
    CRYPTO_get_mem_functions(&fns.mem_fns.malloc_fn, &fns.mem_fns.realloc_fn, &fns.mem_fns.free_fn);
    return fns;
}

// Two-call signing: the first EVP_DigestSign with a null buffer reports the maximum length, and
// the second fills it and the vector is trimmed. Any failure yields an empty result, which the
// size assertion then catches.
Bytes sign(EVP_PKEY* key, const std::string& msg) {
    MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t len = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(msg.data());
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, data, msg.size()) != 1)
        return {};
    Bytes sig(len);
    if (EVP_DigestSign(ctx.get(), sig.data(), &len, data, msg.size()) != 1) return {};
    sig.resize(len);
    return sig;
}

// Returns EVP_DigestVerify's result, 1 for a match and 0 for a mismatch, or -1 here when init
// fails.
int verify(EVP_PKEY* key, const std::string& msg, const Bytes& sig) {
    MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) return -1;
    return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), reinterpret_cast<const unsigned char*>(msg.data()),
                            msg.size());
}

// GnuTLS's verdict on the signature with the certificate's key.
bool gnutlsVerifies(const std::string& certPem, gnutls_sign_algorithm_t alg, const std::string& msg,
                    const Bytes& sig) {
    gnutls_x509_crt_t crt = nullptr;
    gnutls_pubkey_t pub = nullptr;
    gnutls_x509_crt_init(&crt);
    gnutls_pubkey_init(&pub);
    // gnutls_datum_t holds non-const pointers, hence the const_casts on the caller's buffers.
    gnutls_datum_t pem{reinterpret_cast<unsigned char*>(const_cast<char*>(certPem.data())),
                       static_cast<unsigned>(certPem.size())};
    gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(msg.data())),
                        static_cast<unsigned>(msg.size())};
    gnutls_datum_t signature{const_cast<unsigned char*>(sig.data()), static_cast<unsigned>(sig.size())};
    // The chain stops at the first failing step; verify_data2 reports errors as negative values.
    // Both handles are released whatever the outcome.
    const bool ok = gnutls_x509_crt_import(crt, &pem, GNUTLS_X509_FMT_PEM) == 0 &&
                    gnutls_pubkey_import_x509(pub, crt, 0) == 0 &&
                    gnutls_pubkey_verify_data2(pub, alg, 0, &data, &signature) >= 0;
    gnutls_pubkey_deinit(pub);
    gnutls_x509_crt_deinit(crt);
    return ok;
}

// A test hook of the module the engine loaded.
template <typename Hook>
Hook moduleHook(const char* name) {
    // RTLD_NOLOAD only finds a module already loaded by the engine and never loads a second copy;
    // without it the hook lookup yields null.
    void* module = ::dlopen(kModule.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return nullptr;
    auto hook = reinterpret_cast<Hook>(::dlsym(module, name));
    ::dlclose(module);  // the engine's own handle keeps it loaded
    return hook;
}

// Calls of a PKCS#11 function the module answered since the counters were reset.
unsigned long tokenCalls(const char* function) {
    // Falls back to 0 when the module or hook is absent, so the call-count check fails instead of
    // crashing.
    auto count = moduleHook<unsigned long (*)(const char*)>("zvst_test_call_count");
    return count != nullptr ? count(function) : 0;
}

void resetTokenCalls() {
    // Does nothing when the hook is absent.
    if (auto reset = moduleHook<void (*)()>("zvst_test_reset")) reset();
}

// One standalone engine shared by every test through static members; it is set up once per suite.
class IntegrationStandalone : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp fills in the XXXXXX in place, so pattern then holds the created directory.
        char pattern[] = "/tmp/zv-engine-integration.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ::setenv("ZV_SOFTTOKEN_DIR", pattern, 1);
        nlohmann::json objects = nlohmann::json::array();
        // Only the two GOST key pairs are put on the token, so an object URI naming any other
        // label finds nothing.
        for (const auto& key : zv_p11_test::tokenKeys())
            if (key.label == "gost256" || key.label == "gost512")
                for (auto& object : zv_p11_test::keyObjects(key)) objects.push_back(object);
        const nlohmann::json token = {{"label", "GOST Token"},
                                      {"serial", "0000A0B1"},
                                      {"gostMechanisms", true},
                                      {"userPin", {{"current", {{"pin", zv_p11_test::kUserPin}}}}},
                                      {"adminPin", {{"current", {{"pin", "87654321"}}}}},
                                      {"objects", objects}};
        std::ofstream(dir_ + "/gost-token.json") << token.dump(2);

        const dynamic_fns fns = loaderFunctions();
        engine_ = ENGINE_new();
        ASSERT_NE(engine_, nullptr);
        // A bind under a wrong id, done first. Its result and reasons are stored and checked
        // later, and draining them leaves the queue empty for the real bind.
        wrongIdBind_ = bind_engine(engine_, "another-engine", &fns);
        wrongIdReasons_ = drainReasons();
        ASSERT_EQ(bind_engine(engine_, ZV_ENG_ID, &fns), 1) << testing::PrintToString(drainReasons());
        // A functional reference, balanced by ENGINE_finish at teardown.
        ASSERT_EQ(ENGINE_init(engine_), 1);
        ASSERT_EQ(ENGINE_set_default(engine_, ENGINE_METHOD_ALL & ~ENGINE_METHOD_RAND), 1);
        // Given last, after the engine is default. The path can be set once;
        // BindsOnceUnderItsOwnId checks that a second set is refused.
        ASSERT_EQ(ENGINE_ctrl_cmd_string(engine_, "pkcs11_path", kModule.c_str(), 0), 1)
            << testing::PrintToString(drainReasons());
    }

    static void TearDownTestSuite() {
        // engine_ stays null if ENGINE_new failed, and then nothing is released.
        if (engine_ != nullptr) {
            // Default-table references are dropped first so that ENGINE_free below holds the last
            // reference.
            ENGINE_unregister_pkey_meths(engine_);
            ENGINE_unregister_pkey_asn1_meths(engine_);
            ENGINE_unregister_ciphers(engine_);
            ENGINE_unregister_digests(engine_);
            ENGINE_finish(engine_);
            // The last reference: destroy finalises and unloads the module.
            EXPECT_EQ(ENGINE_free(engine_), 1);
            // Once destroyed, the engine's global slot is empty again.
            EXPECT_EQ(zv_eng_get_engine(), nullptr);
        }
        std::error_code ignored;
        // The error_code overload does not throw; a failed removal is ignored.
        zv_p11_test::fs::remove_all(dir_, ignored);
    }

    static inline ENGINE* engine_ = nullptr;
    static inline std::string dir_;
    // -1 until SetUpTestSuite records the wrong-id bind's result.
    static inline int wrongIdBind_ = -1;
    static inline std::vector<std::string> wrongIdReasons_;
};

TEST_F(IntegrationStandalone, BindsOnceUnderItsOwnId) {
    EXPECT_EQ(wrongIdBind_, 0);
    EXPECT_TRUE(hasReason(wrongIdReasons_, engReason(ZV_ENG_R_WRONG_ENGINE_ID)));
    EXPECT_STREQ(ENGINE_get_id(engine_), ZV_ENG_ID);
    EXPECT_STREQ(ENGINE_get_name(engine_), ZV_ENG_NAME);
    EXPECT_EQ(zv_eng_get_engine(), engine_);

    // A second engine, dynamic or the program's own, is refused while it lives.
    const dynamic_fns fns = loaderFunctions();
    ENGINE* second = ENGINE_new();
    // Even the right id is refused while the first engine lives; the unbound second engine is
    // freed at once.
    EXPECT_EQ(bind_engine(second, ZV_ENG_ID, &fns), 0);
    EXPECT_TRUE(hasReason(drainReasons(), engReason(ZV_ENG_R_ENGINE_HAS_BEEN_ALREADY_CREATED)));
    ENGINE_free(second);
    // The program's own creation path is refused too, and the existing engine stays the current
    // one.
    EXPECT_EQ(zv_eng_create(), 0);
    EXPECT_TRUE(hasReason(drainReasons(), engReason(ZV_ENG_R_ENGINE_HAS_BEEN_ALREADY_CREATED)));
    EXPECT_EQ(zv_eng_get_engine(), engine_);

    // A second module path is refused once one is set.
    EXPECT_EQ(ENGINE_ctrl_cmd_string(engine_, "pkcs11_path", kModule.c_str(), 0), 0);
    EXPECT_TRUE(hasReason(drainReasons(), engReason(ZV_ENG_R_VALUE_HAS_BEEN_ALREADY_SET)));
}

struct TokenKeyCase {
    const char* label;
    gnutls_sign_algorithm_t peer;
    std::size_t signatureSize;
};

// Expected signature sizes in bytes for the 256- and 512-bit keys.
const TokenKeyCase kTokenKeys[] = {
    {"gost256", GNUTLS_SIGN_GOST_256, 64},
    {"gost512", GNUTLS_SIGN_GOST_512, 128},
};

TEST_F(IntegrationStandalone, SignsOnTheTokenWithAKeyLoadedByUri) {
    const std::string msg = "signed on the token";
    for (const TokenKeyCase& c : kTokenKeys) {
        SCOPED_TRACE(c.label);
        // The space in the token label is percent-encoded, and the PIN goes in the query part.
        const std::string uri = std::string("pkcs11:token=GOST%20Token;object=") + c.label + "?pin-value=12345678";
        PkeyPtr priv(ENGINE_load_private_key(engine_, uri.c_str(), nullptr, nullptr), EVP_PKEY_free);
        ASSERT_NE(priv, nullptr) << testing::PrintToString(drainReasons());
        // The certificate is read twice: as text for GnuTLS and parsed for OpenSSL.
        const std::string certPem = readFile(zv_p11_test::fixture(std::string(c.label) + ".cert.pem"));
        X509Ptr cert = readCert(zv_p11_test::fixture(std::string(c.label) + ".cert.pem"));
        ASSERT_NE(cert, nullptr);
        PkeyPtr certKey(X509_get_pubkey(cert.get()), EVP_PKEY_free);
        ASSERT_NE(certKey, nullptr);
        // 1 means the token's private key matches the certificate's public key.
        EXPECT_EQ(EVP_PKEY_eq(priv.get(), certKey.get()), 1);

        // Counters are reset just before signing, so exactly one C_Sign shows the signature was
        // made on the token.
        resetTokenCalls();
        const Bytes sig = sign(priv.get(), msg);
        ASSERT_EQ(sig.size(), c.signatureSize) << testing::PrintToString(drainReasons());
        EXPECT_EQ(tokenCalls("C_Sign"), 1u);
        EXPECT_EQ(verify(certKey.get(), msg, sig), 1);
        EXPECT_TRUE(gnutlsVerifies(certPem, c.peer, msg, sig));
        // A changed message must give 0; the drain clears the errors of that failed check.
        EXPECT_EQ(verify(certKey.get(), msg + ".", sig), 0);
        drainReasons();

        // The public half alone, by URI without a PIN, checks the same signature.
        const std::string pubUri = std::string("pkcs11:token=GOST%20Token;object=") + c.label;
        // Loaded without a PIN, the public half alone must still verify the token's signature.
        PkeyPtr pub(ENGINE_load_public_key(engine_, pubUri.c_str(), nullptr, nullptr), EVP_PKEY_free);
        ASSERT_NE(pub, nullptr) << testing::PrintToString(drainReasons());
        EXPECT_EQ(EVP_PKEY_eq(pub.get(), certKey.get()), 1);
        EXPECT_EQ(verify(pub.get(), msg, sig), 1);
    }
}

TEST_F(IntegrationStandalone, WrongPinOrObjectLoadsNothing) {
    // Wrong PIN, unknown object and unknown token, each with the engine reason it must raise.
    const struct {
        const char* uri;
        int reason;
    } cases[] = {
        {"pkcs11:token=GOST%20Token;object=gost256?pin-value=00000000", ZV_ENG_R_PKCS11_PIN_INCORRECT},
        {"pkcs11:token=GOST%20Token;object=nothing?pin-value=12345678", ZV_ENG_R_COULD_NOT_FIND_PUBLIC_KEY},
        {"pkcs11:token=Other?pin-value=12345678", ZV_ENG_R_COULD_NOT_FIND_TOKEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        PkeyPtr key(ENGINE_load_private_key(engine_, c.uri, nullptr, nullptr), EVP_PKEY_free);
        EXPECT_EQ(key, nullptr);
        // hasReason searches the whole drained queue, so the expected reason need not be the
        // newest error.
        EXPECT_TRUE(hasReason(drainReasons(), engReason(c.reason)));
    }
}

}  // namespace
