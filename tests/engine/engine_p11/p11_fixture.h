// The token-module stand-in loaded by bare name over a fresh state folder
// holding one token with GOST key pairs (made by certtool, see fixtures/),
// and the engine set up as far as its on-token keys need.
#pragma once

#include "engine/crypt_holder.h"
#include "engine/ec_key.h"
#include "engine/engine_errors.h"
#include "engine/p11/sess.h"
#include "tests/support/hex_bytes.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zv_p11_test {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Each token file stores this value as its user PIN and openSession gives it to C_Login, so the
// two uses must stay equal.
inline constexpr char kUserPin[] = "12345678";

using zv_support::fromHex;

// ZV_P11_FIXTURES is a macro naming the fixture folder; the name is joined to it with a slash.
inline std::string fixture(const std::string& name) { return std::string(ZV_P11_FIXTURES) + "/" + name; }

// NAME.values: private key and public key x || y, little-endian hex.
inline std::map<std::string, Bytes> keyValues(const std::string& name) {
    // Each line of the form "name=hex" becomes one entry. Lines without '=' are skipped, and a
    // repeated name keeps its last value. A missing file yields an empty map, so a later at()
    // throws std::out_of_range.
    std::map<std::string, Bytes> values;
    std::ifstream in(fixture(name + ".values"));
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = fromHex(line.substr(eq + 1));
    }
    return values;
}

// DER of the OIDs the token objects carry.
inline const std::string kParamsCryptoProA = "06072a850302022301";      // 1.2.643.2.2.35.1
inline const std::string kParamsTc26_512A = "06092a8503070102010201";   // 1.2.643.7.1.2.1.2.1
inline const std::string kDigestStreebog256 = "06082a85030701010202";   // 1.2.643.7.1.1.2.2
inline const std::string kDigestStreebog512 = "06082a85030701010203";   // 1.2.643.7.1.1.2.3

// One key pair's objects: public with CKA_ID = id, private with id + 1.
struct KeyObjects {
    std::string label;
    std::string keyType;        // "CKK_GOSTR3410" or "CKK_VENDOR_GOST512"
    std::string paramset;       // CKA_GOSTR3410_PARAMS, hex
    std::string digestParams;   // CKA_GOSTR3411_PARAMS, hex; empty: none
    std::string values;         // fixture name
};

// Builds the token-file entries for one pair, public object first and then private. Both share the
// label, key type, parameter set and a CKA_ID that is the label's bytes in hex, so "gost256" gets
// "676f7374323536".
inline nlohmann::json keyObjects(const KeyObjects& key) {
    const auto values = keyValues(key.values);
    auto hex = [](const Bytes& bytes) {
        std::string out;
        char buf[3];
        for (unsigned char b : bytes) {
            // Three bytes hold two hex digits and the terminator, so byte 0x0a becomes "0a".
            std::snprintf(buf, sizeof buf, "%02x", b);
            out += buf;
        }
        return out;
    };
    nlohmann::json common = {{"CKA_TOKEN", true},           {"CKA_KEY_TYPE", key.keyType}, {"CKA_LABEL", key.label},
                             {"CKA_ID", hex(Bytes(key.label.begin(), key.label.end()))},
                             {"CKA_GOSTR3410_PARAMS", key.paramset}};
    // Only pairs with a digest OID get CKA_GOSTR3411_PARAMS; the 512-bit entries carry none.
    if (!key.digestParams.empty()) common["CKA_GOSTR3411_PARAMS"] = key.digestParams;
    nlohmann::json pub = common, priv = common;
    pub["CKA_CLASS"] = "CKO_PUBLIC_KEY";
    pub["CKA_VALUE"] = hex(values.at("public"));
    priv["CKA_CLASS"] = "CKO_PRIVATE_KEY";
    // Only the private object is marked private, sensitive, not extractable and allowed to sign
    // and derive.
    priv["CKA_PRIVATE"] = true;
    priv["CKA_SENSITIVE"] = true;
    priv["CKA_EXTRACTABLE"] = false;
    priv["CKA_SIGN"] = true;
    priv["CKA_DERIVE"] = true;
    priv["CKA_VALUE"] = hex(values.at("private"));
    return nlohmann::json::array({{{"attributes", pub}}, {{"attributes", priv}}});
}

// Key pairs on the test token, by label.
inline const std::vector<KeyObjects>& tokenKeys() {
    // A function-local static is built once on first call, so the returned reference stays valid
    // for the whole run and every writeToken sees the same list.
    static const std::vector<KeyObjects> keys = {
        {"gost256", "CKK_GOSTR3410", kParamsCryptoProA, kDigestStreebog256, "gost256"},
        {"gost512", "CKK_VENDOR_GOST512", kParamsTc26_512A, "", "gost512"},
        // Faults: a digest OID no 256-bit key has, a parameter set without its tag and length.
        {"bad-digest-oid", "CKK_GOSTR3410", kParamsCryptoProA, kDigestStreebog512, "gost256"},
        {"bare-paramset", "CKK_VENDOR_GOST512", kParamsTc26_512A.substr(4), "", "gost512"},
    };
    return keys;
}

class P11Test : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. An ASSERT here returns from this function
    // only, leaving the later steps undone.
    static void SetUpTestSuite() {
        // Engine state a bound engine would have made.
        ASSERT_EQ(zv_eng_init_lock_new(), 1);
        ASSERT_EQ(create_ec_key_method(), 1);
        ASSERT_EQ(zv_eng_crypt_holder_init(), 1);
    }

    void SetUp() override {
        char pattern[] = "/tmp/zv-engine-p11-test.XXXXXX";
        // mkdtemp rewrites the X's in place, which is why the pattern is a writable array rather
        // than a literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ::setenv("ZV_SOFTTOKEN_DIR", dir_.c_str(), 1);
        // Both tokens get the same key objects and differ only in file name and label; openSession
        // picks one by label.
        writeToken("gost-token", "GOST Token");
        writeToken("gost-token-2", "GOST Token 2");

        // The module is loaded by bare name, so the dynamic loader's search path chooses the file.
        // RTLD_LOCAL keeps its symbols out of the global scope, hence the dlsym calls on this
        // handle.
        module_ = ::dlopen("libzvpkcs11vpx.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << ::dlerror();
        auto getList = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(module_, "C_GetFunctionList"));
        ASSERT_NE(getList, nullptr);
        ASSERT_EQ(getList(&f_), CKR_OK);
        // These are test hooks of the module; tests call reset_ before reading callCount_ so that
        // counts start from that point.
        reset_ = reinterpret_cast<void (*)()>(::dlsym(module_, "zvst_test_reset"));
        callCount_ = reinterpret_cast<unsigned long (*)(const char*)>(::dlsym(module_, "zvst_test_call_count"));
        ASSERT_TRUE(reset_ && callCount_);
        reset_();
        CK_C_INITIALIZE_ARGS args{};
        // CKF_OS_LOCKING_OK lets the module use native OS locking, since no mutex callbacks are
        // supplied.
        args.flags = CKF_OS_LOCKING_OK;
        ASSERT_EQ(f_->C_Initialize(&args), CKR_OK);
        session_ = openSession("GOST Token");
        // Each test starts with an empty OpenSSL error queue, so reasons() reports only what the
        // test itself caused.
        ERR_clear_error();
    }

    void TearDown() override {
        // Each step is guarded because SetUp may have stopped at a failed ASSERT. C_Finalize must
        // come before dlclose, which unmaps the function list.
        if (f_) f_->C_Finalize(nullptr);
        if (reset_) reset_();
        if (module_) ::dlclose(module_);
        std::error_code ignored;
        // The error_code overload keeps a removal failure from throwing during teardown.
        fs::remove_all(dir_, ignored);
    }

    void writeToken(const std::string& name, const std::string& label) {
        nlohmann::json objects = nlohmann::json::array();
        for (const KeyObjects& key : tokenKeys())
            for (auto& object : keyObjects(key)) objects.push_back(object);
        const nlohmann::json token = {{"label", label},
                                      {"serial", "0000A0B1"},
                                      {"gostMechanisms", true},
                                      {"userPin", {{"current", {{"pin", kUserPin}}}}},
                                      {"adminPin", {{"current", {{"pin", "87654321"}}}}},
                                      {"objects", objects}};
        // The temporary stream is flushed and closed at the end of this statement, before the
        // module is loaded.
        std::ofstream(dir_ / (name + ".json")) << token.dump(2);
    }

    // A logged-in session on the token labelled so.
    CK_SESSION_HANDLE openSession(const std::string& label) {
        CK_ULONG count = 0;
        // This is the usual two-call form: the first call with a null list only fills count, and
        // the second fills the slots. CK_TRUE lists only slots with a token present.
        EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
        std::vector<CK_SLOT_ID> slots(count);
        EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, slots.data(), &count), CKR_OK);
        for (CK_SLOT_ID slot : slots) {
            CK_TOKEN_INFO info{};
            EXPECT_EQ(f_->C_GetTokenInfo(slot, &info), CKR_OK);
            // CK_TOKEN_INFO labels are fixed-width, blank-padded and not NUL-terminated, so
            // trailing blanks are trimmed. An all-blank label gives npos + 1, which wraps to 0 and
            // empties the text.
            std::string text(reinterpret_cast<const char*>(info.label), sizeof info.label);
            text.erase(text.find_last_not_of(' ') + 1);
            if (text != label) continue;
            CK_SESSION_HANDLE session = 0;
            EXPECT_EQ(f_->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session), CKR_OK);
            std::string pin = kUserPin;
            const CK_RV rv = f_->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()), pin.size());
            // Login state is shared by the application's sessions on a token, so a second session
            // on an already logged-in token gets CKR_USER_ALREADY_LOGGED_IN.
            EXPECT_TRUE(rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN);
            return session;
        }
        ADD_FAILURE() << "no token " << label;
        return 0;
    }

    // The handle of a key object by label and class.
    CK_OBJECT_HANDLE findKey(const std::string& label, CK_OBJECT_CLASS objectClass, CK_SESSION_HANDLE session = 0) {
        if (session == 0) session = session_;
        // Matching on label and class together tells apart a pair's public and private objects,
        // which share a label.
        CK_ATTRIBUTE tmpl[] = {{CKA_LABEL, const_cast<char*>(label.data()), label.size()},
                               {CKA_CLASS, &objectClass, sizeof objectClass}};
        CK_OBJECT_HANDLE found = 0;
        CK_ULONG count = 0;
        EXPECT_EQ(f_->C_FindObjectsInit(session, tmpl, 2), CKR_OK);
        // This fetches at most one handle, so a missing label fails the count check, but a second
        // match would go unnoticed.
        EXPECT_EQ(f_->C_FindObjects(session, &found, 1, &count), CKR_OK);
        // The search must be finalised even after one hit, or the next C_FindObjectsInit on this
        // session fails because an operation is still active.
        EXPECT_EQ(f_->C_FindObjectsFinal(session), CKR_OK);
        EXPECT_EQ(count, 1u) << label;
        return found;
    }

    // Reasons on the error queue, oldest first; the queue is emptied.
    static std::vector<int> reasons() {
        std::vector<int> found;
        // ERR_get_error removes the oldest entry on each call; ERR_GET_REASON keeps only the
        // reason part of the packed code.
        for (unsigned long e; (e = ERR_get_error()) != 0;) found.push_back(ERR_GET_REASON(e));
        return found;
    }

    fs::path dir_;
    void* module_ = nullptr;
    // This points into the loaded module, so it is valid only between dlopen and dlclose.
    CK_FUNCTION_LIST_PTR f_ = nullptr;
    void (*reset_)() = nullptr;
    unsigned long (*callCount_)(const char*) = nullptr;
    CK_SESSION_HANDLE session_ = 0;
};

}  // namespace zv_p11_test
