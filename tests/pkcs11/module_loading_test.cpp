// The module object against the stand-in, loaded by bare name through the
// library path: loading, initialisation, the first slot list, finalisation.
#include "standin_fixture.h"

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <functional>
#include <set>

namespace p11 = zorvana::pkcs11;
namespace fs = std::filesystem;
using namespace zorvana::pkcs11::testing;

namespace {

// Rejected with CKR_FUNCTION_REJECTED because it has no extended entry point.
constexpr char kNoExtendedModule[] = "libzvpkcs11vpx-noext.so";
// An absolute path, so no search is involved; a module of another maker must be refused the same
// way as one without the extended entry point.
constexpr char kSoftHsmPath[] = "/usr/lib/softhsm/libsofthsm2.so";

// PKCS#11 text fields are space-padded and not zero-terminated, so the size is passed explicitly
// and trailing spaces are erased; an all-space field gives npos + 1, which is 0, and so an empty
// string.
std::string trimmed(const CK_UTF8CHAR* field, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(field), size);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool stillLoaded(const char* name) {
    // RTLD_NOLOAD only finds a library already in the process; the handle it returns adds a
    // reference, so it is closed again before answering.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) ::dlclose(handle);
    return handle != nullptr;
}

}  // namespace

class Pkcs11Module : public StandInTest {};

TEST_F(Pkcs11Module, LoadsByBareNameAndListsTheSlotsHoldingTokens) {
    // Removed before loading, so its slot is empty at start, appears in neither slot list, and its
    // serial is absent from the expected set.
    tool("remove classic-key");
    p11::Pkcs11 module(p11::vendor::kModuleFileName);
    EXPECT_TRUE(module.isInitialized());
    EXPECT_NE(module.getFunctionList(), nullptr);
    EXPECT_NE(module.getExtendedFunctionList(), nullptr);

    // Slots without a token at start are not known yet.
    const auto slots = module.getSlots(true);
    EXPECT_EQ(module.getSlots(false).size(), slots.size());
    std::set<std::string> serials;
    for (const auto& slot : slots) {
        const auto token = slot->getToken();
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(token->getSlotId(), slot->getId());
        // getSlot must hand back the very same shared object, compared by pointer.
        EXPECT_EQ(module.getSlot(slot->getId()), slot);
        serials.insert(token->getSerialNumber());

        CK_SLOT_INFO info{};
        // Reads the raw entry so the token's reader name can be checked against the module's own
        // padded description.
        module.getFunctions().C_GetSlotInfo(slot->getId(), &info);
        EXPECT_EQ(token->getReaderName(), trimmed(info.slotDescription, sizeof info.slotDescription));
        EXPECT_FALSE(token->getReaderName().empty());
        EXPECT_NE(token->getReaderName().back(), ' ');
    }
    EXPECT_EQ(serials, (std::set<std::string>{kFlashKey, kNfcCard, kBluetoothKey, kTouchKey, kNamedKey}));
    // An unknown slot id yields nullptr rather than an exception.
    EXPECT_EQ(module.getSlot(987654), nullptr);
}

TEST_F(Pkcs11Module, LoadFailuresLeaveNothingLoaded) {
    // mkdtemp rewrites the six X characters in place, so the array must be writable and afterwards
    // names the new directory.
    char cwdOnly[] = "/tmp/zv-cwd-only.XXXXXX";
    ASSERT_NE(::mkdtemp(cwdOnly), nullptr);
    fs::copy_file(fs::path(ZV_LIBRARY_DIR) / p11::vendor::kModuleFileName, fs::path(cwdOnly) / "libzvcwdonly.so");
    const fs::path previous = fs::current_path();

    struct Row {
        const char* what;
        std::string name;
        std::function<void(const std::string&)> expectFailure;
    };
    // A file the loader cannot find surfaces as boost::system::system_error, not as a PKCS#11
    // exception.
    const auto systemError = [](const std::string& name) {
        EXPECT_THROW(p11::Pkcs11{name}, boost::system::system_error);
    };
    // A module that loads but is refused must raise FunctionRejectedException with
    // CKR_FUNCTION_REJECTED; a construction that succeeds is recorded as a failure instead of
    // stopping the loop.
    const auto rejected = [](const std::string& name) {
        try {
            p11::Pkcs11 module(name);
            ADD_FAILURE() << "loaded";
        } catch (const p11::FunctionRejectedException& e) {
            EXPECT_EQ(e.code(), CKR_FUNCTION_REJECTED);
        }
    };
    const Row rows[] = {
        {"no such file", "libzv-no-such-module.so", systemError},
        // The current directory is not searched before the loader's own path.
        {"only in the current directory", "libzvcwdonly.so", systemError},
        {"no extended entry point", kNoExtendedModule, rejected},
        {"a module of another maker", kSoftHsmPath, rejected},
    };
    // The copy exists only in this directory, so making it current shows that a bare name is not
    // resolved against the working directory.
    fs::current_path(cwdOnly);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.expectFailure(row.name);
        // After each failure the library must be unloaded again, checked by name without loading
        // it.
        EXPECT_FALSE(stillLoaded(row.name.c_str()));
    }
    // The working directory is restored before the directory holding the copy is removed.
    fs::current_path(previous);
    fs::remove_all(cwdOnly);
}

TEST_F(Pkcs11Module, FailingEntryPointIsNotInitialised) {
    failCall("C_EX_GetFunctionListExtended", 0, CKR_HOST_MEMORY);
    EXPECT_THROW(p11::Pkcs11{p11::vendor::kModuleFileName}, p11::HostMemoryException);
    // The failing entry point must stop construction before C_Initialize is ever reached.
    EXPECT_EQ(callCount("C_Initialize"), 0u);
}

TEST_F(Pkcs11Module, SecondModuleObjectIsRefusedWithoutFinalisingTheFirst) {
    watchModule();
    p11::Pkcs11 first(p11::vendor::kModuleFileName);
    EXPECT_THROW(p11::Pkcs11{p11::vendor::kModuleFileName}, p11::CryptokiAlreadyInitializedException);
    // Refusing the second object must not finalise the module, so the first keeps working and can
    // still open a session.
    EXPECT_EQ(callCount("C_Finalize"), 0u);
    EXPECT_TRUE(first.isInitialized());
    EXPECT_NO_THROW(tokenWithSerial(first, kFlashKey)->openSession(CKF_RW_SESSION));
}

TEST_F(Pkcs11Module, SlotListIsCountedAgainWhenItGrewMeanwhile) {
    // Two CKR_BUFFER_TOO_SMALL answers mimic slots appearing between count and fetch; the six
    // calls expected below are three rounds of counting then fetching.
    failCall("C_GetSlotList", 2, CKR_BUFFER_TOO_SMALL);
    failCall("C_GetSlotList", 4, CKR_BUFFER_TOO_SMALL);
    p11::Pkcs11 module(p11::vendor::kModuleFileName);
    EXPECT_EQ(callCount("C_GetSlotList"), 6u);
    // Nothing is removed here, so all six tokens have slots, against five in the first test after
    // one removal.
    EXPECT_EQ(module.getSlots(true).size(), 6u);
}

TEST_F(Pkcs11Module, FailureAfterInitialisationFinalisesOnce) {
    failCall("C_GetSlotInfo", 2, CKR_DEVICE_ERROR);
    // The failure comes after C_Initialize succeeded, so construction must finalise exactly once
    // and unload, letting the next object below start afresh.
    EXPECT_THROW(p11::Pkcs11{p11::vendor::kModuleFileName}, p11::DeviceErrorException);
    EXPECT_EQ(callCount("C_Finalize"), 1u);
    // Finalised and closed: the module can be set up afresh.
    p11::Pkcs11 again(p11::vendor::kModuleFileName);
    EXPECT_EQ(again.getSlots(true).size(), 6u);
}

TEST_F(Pkcs11Module, FinalizeEndsTheModulesUse) {
    watchModule();
    {
        p11::Pkcs11 module(p11::vendor::kModuleFileName);
        const auto token = tokenWithSerial(module, kFlashKey);
        p11::Session session = token->openSession(CKF_RW_SESSION);
        module.finalize();
        EXPECT_FALSE(module.isInitialized());
        // Objects obtained before finalize throw CryptokiNotInitializedException instead of
        // reaching the module.
        EXPECT_THROW(token->getTokenInfo(), p11::CryptokiNotInitializedException);
        EXPECT_THROW(session.getState(), p11::CryptokiNotInitializedException);
        EXPECT_THROW(module.finalize(), p11::CryptokiNotInitializedException);
        // The session's close then fails quietly.
    }
    EXPECT_EQ(callCount("C_Finalize"), 2u);  // the destructor made none
}

TEST_F(Pkcs11Module, FailedFinalizeIsRetriedByTheDestructor) {
    failCall("C_Finalize", 1, CKR_GENERAL_ERROR);
    {
        p11::Pkcs11 module(p11::vendor::kModuleFileName);
        EXPECT_THROW(module.finalize(), p11::GeneralErrorException);
        // A failed finalize leaves the object initialised, so its destructor tries again; the
        // count of two is the failed call plus the retry.
        EXPECT_TRUE(module.isInitialized());
    }
    EXPECT_EQ(callCount("C_Finalize"), 2u);
    // A fresh object can initialise, which shows the destructor's retry finalised the module.
    EXPECT_NO_THROW(p11::Pkcs11{p11::vendor::kModuleFileName});
}
