// Backend tokens on the token-module stand-in, loaded by bare name as the
// program loads the maker's module, over a fresh state folder per test that
// holds only the token files the test writes.
#pragma once

#include "backend/source/exceptions.h"
#include "backend/source/pin_record.h"
#include "backend/source/token.h"
#include "pkcs11/pkcs11.h"
#include "pkcs11/vendor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace token_test {

namespace p11 = zorvana::pkcs11;
namespace vendor = zorvana::pkcs11::vendor;
namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr char kUserPin[] = "12345678";
inline constexpr char kAdminPin[] = "87654321";
inline constexpr char kDefaultUserPin[] = "30719602";
inline constexpr char kDefaultAdminPin[] = "59260417";
inline constexpr char kSerial[] = "00000000000A11CE";

// Distinct serial numbers for tests that write several tokens.
inline std::string serialFor(std::size_t index) {
    char text[17];
    std::snprintf(text, sizeof text, "%016zX", index + 0x100);
    return text;
}

inline json pinJson(const std::string& pin, const std::string& factoryDefault, unsigned retriesMax = 10,
                    unsigned minLength = 6) {
    return {{"current", {{"pin", pin}}},
            {"factoryDefault", {{"pin", factoryDefault}}},
            {"retriesMax", retriesMax},
            {"minLength", minLength}};
}

inline json tokenInfoObject(std::uint64_t supported = vendor::kInterfaceUsb,
                            std::uint64_t current = vendor::kInterfaceUsb) {
    return {{"attributes",
             {{"CKA_CLASS", "CKO_HW_FEATURE"},
              {"CKA_HW_FEATURE_TYPE", "CKH_VENDOR_TOKEN_INFO"},
              {"CKA_VENDOR_SUPPORTED_INTERFACES", supported},
              {"CKA_VENDOR_CURRENT_INTERFACE", current}}}};
}

inline json pinPolicyObject(json policyAttributes = json::object()) {
    json attributes = {{"CKA_CLASS", "CKO_HW_FEATURE"}, {"CKA_HW_FEATURE_TYPE", "CKH_VENDOR_PIN_POLICY"}};
    attributes.update(policyAttributes);
    return {{"attributes", attributes}};
}

inline json touchObject(json settings) {
    json attributes = {{"CKA_CLASS", "CKO_HW_FEATURE"}, {"CKA_HW_FEATURE_TYPE", "CKH_VENDOR_TOUCH"}};
    attributes.update(settings);
    return {{"attributes", attributes}};
}

// A plain USB token: non-default PINs, no policies in force, no touch button.
inline json baseToken(const std::string& serial = kSerial) {
    return {{"label", "Test Token"},
            {"manufacturer", "Zorvana"},
            {"serial", serial},
            {"reader", "Test Reader 0"},
            {"hardwareVersion", {55, 1}},
            {"firmwareVersion", {24, 2}},
            {"vendorClass", 1},
            {"totalMemory", 65536},
            {"userPinChanger", 3},
            {"userPin", pinJson(kUserPin, kDefaultUserPin)},
            {"adminPin", pinJson(kAdminPin, kDefaultAdminPin)},
            {"objects", {tokenInfoObject(), pinPolicyObject({{"CKA_MODIFIABLE", false}})}}};
}

// Reads a backend exception's status code, failing the test when another
// exception or none leaves `action`.
inline void expectStatus(const std::function<void()>& action, Backend::StatusCode expected) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected status " << static_cast<int>(expected);
    } catch (const Backend::BackendException& e) {
        EXPECT_EQ(e.code(), static_cast<int>(expected));
    }
}

class StandInTokenTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zv-backend-token-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ::setenv("ZV_SOFTTOKEN_DIR", dir_.c_str(), 1);
    }

    void TearDown() override {
        unloadModule();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void writeToken(const std::string& name, const json& token) const {
        std::ofstream(dir_ / (name + ".json")) << token.dump(2);
    }

    // Loads the module once the token files are written.
    p11::Pkcs11& module() {
        if (!module_) {
            module_ = std::make_unique<p11::Pkcs11>(vendor::kModuleFileName);
            void* loaded = ::dlopen(vendor::kModuleFileName, RTLD_NOW | RTLD_NOLOAD);
            EXPECT_NE(loaded, nullptr);
            hooks_.reset = reinterpret_cast<void (*)()>(::dlsym(loaded, "zvst_test_reset"));
            hooks_.failCall =
                reinterpret_cast<void (*)(const char*, unsigned long, CK_RV)>(::dlsym(loaded, "zvst_test_fail_call"));
            hooks_.callCount = reinterpret_cast<unsigned long (*)(const char*)>(::dlsym(loaded, "zvst_test_call_count"));
            ::dlclose(loaded);
            EXPECT_TRUE(hooks_.reset && hooks_.failCall && hooks_.callCount);
            hooks_.reset();
        }
        return *module_;
    }

    // Drops the tokens and the module; the next use loads it afresh.
    void unloadModule() {
        token_.reset();
        if (hooks_.reset) hooks_.reset();
        hooks_ = {};
        module_.reset();
    }

    // The wrapper's token whose serial number is `serial`.
    std::shared_ptr<p11::Token> wrapperToken(const std::string& serial = kSerial) {
        for (const auto& slot : module().getSlots(true)) {
            std::shared_ptr<p11::Token> token = slot->getToken();
            if (token && token->getSerialNumber() == serial) return token;
        }
        ADD_FAILURE() << "no token with serial " << serial;
        return nullptr;
    }

    // A backend token counting the events it raises.
    std::unique_ptr<Backend::Token> makeToken(const std::string& serial = kSerial,
                                              Backend::FactoryDefaults defaults = {}) {
        return std::make_unique<Backend::Token>(
            wrapperToken(serial), pinRecord_, [this] { ++infoEvents_; }, [this] { ++loginEvents_; },
            std::move(defaults));
    }

    // Opens the written token as token_ with a fresh PIN record, the
    // announcement of its first load already delivered.
    void openExisting(const std::string& serial, Backend::FactoryDefaults defaults = {}) {
        token_.reset();
        pinRecord_ = std::make_shared<Backend::PinRecord>();
        token_ = makeToken(serial, std::move(defaults));
        token_->reload();
        clearEvents();
    }

    // Writes `tokenJson` as the only token and opens it.
    void openToken(const json& tokenJson = baseToken(), Backend::FactoryDefaults defaults = {}) {
        writeToken("token", tokenJson);
        openExisting(tokenJson.at("serial").get<std::string>(), std::move(defaults));
    }

    // What the PIN record holds, read as the token's users read it.
    std::optional<std::pair<Backend::UserType, std::string>> cachedPin() const {
        std::shared_lock lock(pinRecord_->mutex());
        if (!pinRecord_->hasPin()) return std::nullopt;
        return std::pair(pinRecord_->userType(), std::string(pinRecord_->pin()));
    }

    void clearEvents() { infoEvents_ = loginEvents_ = 0; }

    // Raw extended record, as the module reports it now.
    vendor::TokenInfoExtended extendedRecord(const std::string& serial = kSerial) {
        return wrapperToken(serial)->getTokenInfoExtended();
    }

    // Whether `pin` opens a fresh session as `user`, checked through the
    // wrapper alone; leaves nobody logged in.
    bool pinWorks(p11::UserType user, std::string_view pin, const std::string& serial = kSerial) {
        p11::Session probe = wrapperToken(serial)->openSession(CKF_RW_SESSION);
        try {
            probe.login(pin, user);
        } catch (const p11::Pkcs11Exception&) {
            return false;
        }
        probe.logout();
        return true;
    }

    struct Hooks {
        void (*reset)() = nullptr;
        void (*failCall)(const char*, unsigned long, CK_RV) = nullptr;
        unsigned long (*callCount)(const char*) = nullptr;
    };

    fs::path dir_;
    std::unique_ptr<p11::Pkcs11> module_;
    Hooks hooks_;
    std::shared_ptr<Backend::PinRecord> pinRecord_ = std::make_shared<Backend::PinRecord>();
    std::unique_ptr<Backend::Token> token_;
    int infoEvents_ = 0;
    int loginEvents_ = 0;
};

}  // namespace token_test
