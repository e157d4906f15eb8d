/*
 * Sets up a fresh state folder for each test, named through ZV_SOFTTOKEN_DIR and filled with the
 * demo tokens by the external tool. The first call to failCall, callCount or watchModule loads the
 * module, resolves its test hooks, resets them and keeps the module loaded until TearDown.
 * TearDown then resets the hooks, finalises the module, unloads it and deletes the folder. Two
 * helpers search a loaded Pkcs11 for a token by serial number.
 */
#include "standin_fixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>

namespace zorvana::pkcs11::testing {

void StandInTest::SetUp() {
    char pattern[] = "/tmp/zv-wrapper-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ::setenv("ZV_SOFTTOKEN_DIR", folder_.c_str(), 1);
    tool("demo");
}

void StandInTest::TearDown() {
    // Only a test that loaded the hooks holds a module reference to clean up.
    if (keepLoaded_ != nullptr) {
        reset_();
        // A test that failed half-way may leave the module initialised.
        auto getList = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(keepLoaded_, vendor::kGetFunctionListSymbol));
        CK_FUNCTION_LIST_PTR list = nullptr;
        if (getList != nullptr && getList(&list) == CKR_OK) list->C_Finalize(nullptr);
        ::dlclose(keepLoaded_);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void StandInTest::tool(const std::string& arguments) const {
    // The tool's output is discarded, and a failing command is printed with the assertion.
    const std::string command = std::string(ZV_SOFTTOKEN_TOOL) + " " + arguments + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void StandInTest::watchModule() {
    // Calling this again does nothing, so the counters are reset only once, at first use.
    if (keepLoaded_ != nullptr) return;
    // Holding this reference keeps the module mapped, so its fault and count state survives the
    // wrapper loading and unloading it.
    keepLoaded_ = ::dlopen(vendor::kModuleFileName, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(keepLoaded_, nullptr) << ::dlerror();
    // RTLD_NOLOAD returns a handle only for the already-loaded module. The dlclose after the
    // lookups drops just this extra reference.
    void* loaded = ::dlopen(vendor::kModuleFileName, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(loaded, nullptr);
    reset_ = reinterpret_cast<void (*)()>(::dlsym(loaded, "zvst_test_reset"));
    failCall_ = reinterpret_cast<void (*)(const char*, unsigned long, CK_RV)>(::dlsym(loaded, "zvst_test_fail_call"));
    callCount_ = reinterpret_cast<unsigned long (*)(const char*)>(::dlsym(loaded, "zvst_test_call_count"));
    ::dlclose(loaded);
    ASSERT_TRUE(reset_ && failCall_ && callCount_);
    // Counters and pending faults start from zero at this point, so nth and counts refer to calls
    // made after it.
    reset_();
}

void StandInTest::failCall(const char* function, unsigned long nth, CK_RV rv) {
    watchModule();
    failCall_(function, nth, rv);
}

unsigned long StandInTest::callCount(const char* function) {
    watchModule();
    return callCount_(function);
}

std::shared_ptr<Slot> StandInTest::slotWithSerial(const Pkcs11& module, const std::string& serial) const {
    for (const auto& slot : module.getSlots(true)) {
        // Only slots holding a token are searched, and each token's serial is read until one
        // matches.
        if (auto token = slot->getToken(); token && token->getSerialNumber() == serial) return slot;
    }
    // The failure is recorded without stopping the test, and callers receive nullptr.
    ADD_FAILURE() << "no token " << serial;
    return nullptr;
}

std::shared_ptr<Token> StandInTest::tokenWithSerial(const Pkcs11& module, const std::string& serial) const {
    const auto slot = slotWithSerial(module, serial);
    return slot ? slot->getToken() : nullptr;
}

}  // namespace zorvana::pkcs11::testing
