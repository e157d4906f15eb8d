// Loads the token-module stand-in by bare name, as the program loads the
// maker's module, over a fresh state folder holding the demo token set.
#pragma once

#include "pkcs11/vendor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zvst_test {

namespace v = zorvana::pkcs11::vendor;
namespace fs = std::filesystem;

// These are the PINs the demo tokens accept: kUserPin for CKU_USER logins and kAdminPin for CKU_SO
// logins in the tests.
inline constexpr char kUserPin[] = "12345678";
inline constexpr char kAdminPin[] = "87654321";

// Test hooks exported by the module.
struct Hooks {
    // reset is called in SetUp and TearDown. HooksFailTheNthCallOnly shows that it also removes an
    // injected failure.
    void (*reset)();
    // The arguments are function name, call number and return code. In the tests, 2 fails only the
    // second call of that name, while 0 fails every call until reset.
    void (*failCall)(const char*, unsigned long, CK_RV);
    // Counts calls of the named function, failed ones included; three calls give 3.
    unsigned long (*callCount)(const char*);
    // The number of threads currently held inside a blocking C_WaitForSlotEvent. It goes to 1
    // while a waiter sleeps and back to 0 after C_Finalize.
    int (*blockedWaiters)();
};

class SoftTokenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the array must be writable, and the directory
        // name is read back from it.
        char pattern[] = "/tmp/zv-softtoken-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ::setenv("ZV_SOFTTOKEN_DIR", dir_.c_str(), 1);
        // The variable is set before the helper or the module is used, so both of them work in
        // this test's own folder. The helper's demo command fills that folder with the token set.
        ASSERT_EQ(tool("demo"), 0);

        // The module is loaded by bare file name, so the dynamic linker's search path decides
        // which file is used. RTLD_LOCAL keeps its symbols out of the global namespace.
        handle_ = ::dlopen(v::kModuleFileName, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << ::dlerror();
        auto getList = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(handle_, v::kGetFunctionListSymbol));
        auto getExtended =
            reinterpret_cast<v::GetFunctionListExtendedFn>(::dlsym(handle_, v::kGetFunctionListExtendedSymbol));
        ASSERT_NE(getList, nullptr);
        ASSERT_NE(getExtended, nullptr);
        // f_ and ext_ point into the loaded module, so they stay valid only until handle_ is
        // closed in TearDown.
        ASSERT_EQ(getList(&f_), CKR_OK);
        ASSERT_EQ(getExtended(reinterpret_cast<void**>(&ext_)), CKR_OK);
        // The hooks are reached the way a test of the program reaches them.
        void* loaded = ::dlopen(v::kModuleFileName, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(loaded, nullptr);
        hooks_.reset = reinterpret_cast<void (*)()>(::dlsym(loaded, "zvst_test_reset"));
        hooks_.failCall = reinterpret_cast<void (*)(const char*, unsigned long, CK_RV)>(::dlsym(loaded, "zvst_test_fail_call"));
        hooks_.callCount = reinterpret_cast<unsigned long (*)(const char*)>(::dlsym(loaded, "zvst_test_call_count"));
        hooks_.blockedWaiters = reinterpret_cast<int (*)()>(::dlsym(loaded, "zvst_test_blocked_waiters"));
        ::dlclose(loaded);
        ASSERT_TRUE(hooks_.reset && hooks_.failCall && hooks_.callCount && hooks_.blockedWaiters);
        // Hooks are reset before initialisation, so each test starts with no injected fault.
        hooks_.reset();
        // A subclass clears this flag in its constructor, which runs before SetUp, so its tests
        // start with an uninitialised library.
        if (initializeInSetUp_) {
            ASSERT_EQ(initialize(), CKR_OK);
        }
    }

    void TearDown() override {
        // Each step is guarded so that a SetUp stopped by a failed ASSERT can still tear down. The
        // result of C_Finalize is ignored because a test may have finalised already.
        if (f_) f_->C_Finalize(nullptr);
        if (hooks_.reset) hooks_.reset();
        if (handle_) ::dlclose(handle_);
        std::error_code ignored;
        // The error_code overload keeps remove_all from throwing when the folder is missing.
        fs::remove_all(dir_, ignored);
    }

    CK_RV initialize() {
        CK_C_INITIALIZE_ARGS args{};
        // CKF_OS_LOCKING_OK with no mutex callbacks lets the module use operating-system locking
        // for calls from several threads.
        args.flags = CKF_OS_LOCKING_OK;
        return f_->C_Initialize(&args);
    }

    int tool(const std::string& arguments) const {
        // The helper's output is discarded. The std::system status is returned unchanged, and the
        // tests require it to be 0.
        const std::string command = std::string(ZVST_TOOL) + " " + arguments + " >/dev/null";
        return std::system(command.c_str());
    }

    // Slot of a demo token, found by its label.
    CK_SLOT_ID slotOf(const std::string& label) {
        CK_ULONG count = 0;
        // A null list asks only for the number of slots that hold a token; the second call fills a
        // vector of that size.
        EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
        std::vector<CK_SLOT_ID> slots(count);
        EXPECT_EQ(f_->C_GetSlotList(CK_TRUE, slots.data(), &count), CKR_OK);
        for (CK_ULONG i = 0; i < count; ++i) {
            CK_TOKEN_INFO info{};
            if (f_->C_GetTokenInfo(slots[i], &info) != CKR_OK) continue;
            std::string text(reinterpret_cast<const char*>(info.label), sizeof info.label);
            // Labels are padded with spaces to the field width, so trailing spaces are cut. An
            // all-space label becomes empty, because npos + 1 wraps to 0.
            text.erase(text.find_last_not_of(' ') + 1);
            if (text == label) return slots[i];
        }
        ADD_FAILURE() << "no token labelled " << label;
        // ADD_FAILURE does not end the test, so a value must still be returned; the all-ones id
        // serves as that value.
        return ~CK_SLOT_ID{0};
    }

    CK_SESSION_HANDLE open(CK_SLOT_ID slot, CK_FLAGS flags = CKF_SERIAL_SESSION | CKF_RW_SESSION) {
        CK_SESSION_HANDLE session = 0;
        EXPECT_EQ(f_->C_OpenSession(slot, flags, nullptr, nullptr, &session), CKR_OK);
        return session;
    }

    CK_RV login(CK_SESSION_HANDLE session, CK_USER_TYPE user, const std::string& pin) {
        // The PIN's length is passed explicitly, so the string's terminator is not part of the
        // PIN.
        return f_->C_Login(session, user, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin.data())), pin.size());
    }

    CK_RV setPin(CK_SESSION_HANDLE session, const std::string& newPin) {
        // No old PIN is passed (null pointer, length 0), only the new one.
        return f_->C_SetPIN(session, nullptr, 0, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(newPin.data())),
                            newPin.size());
    }

    v::TokenInfoExtended extended(CK_SLOT_ID slot, CK_RV expected = CKR_OK) {
        v::TokenInfoExtended record{};
        record.at(v::token_info::kSizeField) = v::token_info::kSize;
        // The size field is set before the call. The record is returned whatever the result, and a
        // result other than expected is recorded as a test failure.
        EXPECT_EQ(entry<v::GetTokenInfoExtendedFn>(v::ExtendedOffset::GetTokenInfoExtended)(slot, &record), expected);
        return record;
    }

    template <class Fn>
    Fn entry(v::ExtendedOffset offset) const {
        // ExtendedOffset values are byte offsets into the table; dividing by the pointer size
        // gives an index. For example, offset 16 with 8-byte pointers reads ext_[2].
        return reinterpret_cast<Fn>(ext_[static_cast<std::size_t>(offset) / sizeof(void*)]);
    }

    std::vector<CK_OBJECT_HANDLE> find(CK_SESSION_HANDLE session, std::vector<CK_ATTRIBUTE> tmpl,
                                       CK_ULONG batch = 32) {
        std::vector<CK_OBJECT_HANDLE> found;
        EXPECT_EQ(f_->C_FindObjectsInit(session, tmpl.data(), tmpl.size()), CKR_OK);
        // One buffer of batch handles is reused, and calls go on until one returns 0. With 70
        // matches and batch 32 the calls return 32, 32, 6 and 0.
        std::vector<CK_OBJECT_HANDLE> buffer(batch);
        for (;;) {
            CK_ULONG count = 0;
            EXPECT_EQ(f_->C_FindObjects(session, buffer.data(), batch, &count), CKR_OK);
            if (count == 0) break;
            found.insert(found.end(), buffer.begin(), buffer.begin() + count);
        }
        EXPECT_EQ(f_->C_FindObjectsFinal(session), CKR_OK);
        return found;
    }

    nlohmann::json readTokenJson(const std::string& name) const {
        // Token files are named <name>.json inside the state folder.
        std::ifstream in(dir_ / (name + ".json"));
        return nlohmann::json::parse(in);
    }

    // Writes a token file as another process would: temporary file, then rename.
    void writeTokenJson(const std::string& name, const nlohmann::json& json) const {
        const fs::path temp = dir_ / ("." + name + ".tmp");
        // The temporary stream is flushed and closed at the end of this statement, before the
        // rename. The module therefore never reads a half-written <name>.json.
        std::ofstream(temp) << json.dump(2);
        fs::rename(temp, dir_ / (name + ".json"));
    }

    // Read by SetUp; a derived fixture clears it in its constructor.
    bool initializeInSetUp_ = true;
    fs::path dir_;
    void* handle_ = nullptr;
    CK_FUNCTION_LIST_PTR f_ = nullptr;
    // Entries of the extended table, read only through entry().
    void** ext_ = nullptr;
    Hooks hooks_{};
};

// Template helpers: the values live in the caller's variables.
template <class T>
CK_ATTRIBUTE attr(CK_ATTRIBUTE_TYPE type, T& value) {
    // The attribute points at the caller's variable, so that variable must outlive every call that
    // uses the template. T& requires an lvalue.
    return CK_ATTRIBUTE{type, &value, sizeof value};
}
inline CK_ATTRIBUTE attrBytes(CK_ATTRIBUTE_TYPE type, const std::string& value) {
    // The length is value.size(), with no terminator. The string must outlive the attribute.
    return CK_ATTRIBUTE{type, const_cast<char*>(value.data()), value.size()};
}

}  // namespace zvst_test
