// Shared frame of every entry point: fault hooks, no exception ever leaving
// the module, the module lock and the initialisation check.
#pragma once

#include "platform/softtoken/module_state.h"
#include "platform/softtoken/test_hooks.h"

#include <new>

namespace zvst {

template <class Body>
CK_RV guarded(const char* name, Body&& body) noexcept {
    CK_RV rv = CKR_OK;
    if (injectedFault(name, rv)) return rv;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return CKR_HOST_MEMORY;
    } catch (...) {
        return CKR_GENERAL_ERROR;
    }
}

// Runs `body(Module&, std::unique_lock<std::mutex>&)` under the module lock
// once the module is initialised.
template <class Body>
CK_RV withModule(const char* name, Body&& body) noexcept {
    return guarded(name, [&]() -> CK_RV {
        Module& mod = module();
        std::unique_lock lock(mod.mutex);
        if (!mod.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
        return body(mod, lock);
    });
}

// Same, for calls on a session: resolves it and its slot first.
template <class Body>
CK_RV withSession(const char* name, CK_SESSION_HANDLE handle, Body&& body) noexcept {
    return withModule(name, [&](Module& mod, std::unique_lock<std::mutex>&) -> CK_RV {
        Session* session = nullptr;
        Slot* slot = nullptr;
        if (const CK_RV rv = mod.findSession(handle, session, slot); rv != CKR_OK) return rv;
        return body(mod, *session, *slot);
    });
}

// A PKCS#11 text argument: null is only allowed with length 0.
inline bool validBuffer(const void* data, CK_ULONG length) { return data != nullptr || length == 0; }

}  // namespace zvst
