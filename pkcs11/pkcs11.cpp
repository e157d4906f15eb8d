#include "pkcs11/pkcs11.h"

#include "pkcs11/scope_guard.h"

#include <boost/dll/shared_library.hpp>

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace zorvana::pkcs11 {

namespace {

// The last reference to a module can go on a detached monitoring thread
// while the next start loads the module again. The loader runs the old
// copy's static destructors before the new copy's constructors under a lock
// of its own that the thread sanitizer cannot see; loading and unloading
// under this lock too makes that order visible to it.
std::mutex& loaderMutex() {
    static std::mutex mutex;
    return mutex;
}

// The module's shared library, loaded and unloaded under the loader mutex.
struct ModuleLibrary {
    boost::dll::shared_library library;

    ModuleLibrary() = default;
    ModuleLibrary(const boost::dll::fs::path& path, boost::dll::load_mode::type mode) {
        std::lock_guard lock(loaderMutex());
        library.load(path, mode);
    }
    ModuleLibrary(ModuleLibrary&&) noexcept = default;
    // The library held before goes with `other`, which unloads it under the lock.
    ModuleLibrary& operator=(ModuleLibrary&& other) noexcept {
        library.swap(other.library);
        return *this;
    }
    ~ModuleLibrary() {
        std::lock_guard lock(loaderMutex());
        library.unload();
    }
};

}  // namespace

// Members are destroyed bottom-up: the slot table goes before the library.
struct Pkcs11::State {
    ModuleLibrary module;
    FunctionList functions;
    std::atomic<bool> initialized{false};
    mutable std::mutex slotsMutex;
    std::unordered_map<CK_SLOT_ID, std::shared_ptr<Slot>> slots;  // only ever grows
};

Pkcs11::Pkcs11(const std::string& modulePath) : state_(std::make_unique<State>()) {
    loadModule(modulePath);

    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;  // no mutex callbacks: the module locks for itself
    state_->functions.C_Initialize(&args);
    state_->initialized = true;

    ScopeFailureGuard finalizeOnFailure([this] { finalize(); });
    readInitialSlots();
}

Pkcs11::~Pkcs11() {
    if (state_->initialized) {
        try {
            finalize();
        } catch (const std::exception&) {
        }
    }
}

void Pkcs11::loadModule(const std::string& modulePath) {
    namespace dll = boost::dll;
    // Not resolved against the current directory first: the loader searches.
    ModuleLibrary module(dll::fs::path(modulePath), dll::load_mode::rtld_now | dll::load_mode::search_system_folders);
    const dll::shared_library& library = module.library;
    if (!library.is_loaded()) throw std::runtime_error("Failed pkcs11 library loading");

    CK_FUNCTION_LIST_PTR standard = nullptr;
    if (!library.has(vendor::kGetFunctionListSymbol)) throwPkcs11Exception(CKR_FUNCTION_REJECTED);
    const CK_RV standardResult = library.get<CK_RV(CK_FUNCTION_LIST_PTR_PTR)>(vendor::kGetFunctionListSymbol)(&standard);
    if (standardResult != CKR_OK) throwPkcs11Exception(standardResult);

    void* extended = nullptr;
    if (!library.has(vendor::kGetFunctionListExtendedSymbol)) throwPkcs11Exception(CKR_FUNCTION_REJECTED);
    const CK_RV extendedResult = library.get<CK_RV(void**)>(vendor::kGetFunctionListExtendedSymbol)(&extended);
    if (extendedResult != CKR_OK) throwPkcs11Exception(extendedResult);

    state_->module = std::move(module);
    state_->functions = FunctionList(standard, extended);
}

void Pkcs11::readInitialSlots() {
    std::vector<CK_SLOT_ID> ids;
    CK_ULONG count = 0;
    for (;;) {
        state_->functions.C_GetSlotList(CK_TRUE, nullptr, &count);
        ids.resize(count);
        try {
            state_->functions.C_GetSlotList(CK_TRUE, ids.data(), &count);
            break;
        } catch (const BufferTooSmallException&) {
            // A token arrived between the two calls: count again.
        }
    }
    ids.resize(count);

    for (CK_SLOT_ID id : ids) {
        auto slot = std::make_shared<Slot>(state_->functions, id);
        std::lock_guard lock(state_->slotsMutex);
        state_->slots.try_emplace(id, std::move(slot));
    }
}

void Pkcs11::finalize() {
    state_->functions.C_Finalize(nullptr);
    state_->initialized = false;
}

std::shared_ptr<Slot> Pkcs11::getSlot(CK_SLOT_ID id) const {
    std::lock_guard lock(state_->slotsMutex);
    const auto found = state_->slots.find(id);
    return found == state_->slots.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<Slot>> Pkcs11::getSlots(bool tokenPresent) const {
    std::lock_guard lock(state_->slotsMutex);
    std::vector<std::shared_ptr<Slot>> result;
    for (const auto& [id, slot] : state_->slots) {
        if (!tokenPresent || slot->getToken()) result.push_back(slot);
    }
    return result;
}

std::shared_ptr<Slot> Pkcs11::waitForSlotEvent() {
    // Waiting and the first look happen without the lock, so the table stays
    // usable by other threads meanwhile.
    CK_SLOT_ID id = 0;
    state_->functions.C_WaitForSlotEvent(0, &id, nullptr);
    CK_SLOT_INFO info{};
    state_->functions.C_GetSlotInfo(id, &info);

    std::lock_guard lock(state_->slotsMutex);
    auto found = state_->slots.find(id);
    if (found == state_->slots.end()) {
        found = state_->slots.emplace(id, std::make_shared<Slot>(state_->functions, id)).first;
    }
    found->second->update(info);
    return found->second;
}

bool Pkcs11::isInitialized() const noexcept {
    return state_->initialized;
}

FunctionList& Pkcs11::getFunctions() const noexcept {
    return state_->functions;
}

CK_FUNCTION_LIST_PTR Pkcs11::getFunctionList() const noexcept {
    return state_->functions.getFunctionList();
}

void* Pkcs11::getExtendedFunctionList() const noexcept {
    return state_->functions.getExtendedFunctionList();
}

}  // namespace zorvana::pkcs11
