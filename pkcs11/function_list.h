// The module's two function lists behind checked calls: every method calls
// one entry and turns a result other than CKR_OK into the exception of that
// return code. The lists belong to the module; this class never frees them.
#pragma once

#include "pkcs11/exceptions.h"
#include "pkcs11/vendor.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace zorvana::pkcs11 {

class FunctionList {
public:
    FunctionList() = default;
    FunctionList(CK_FUNCTION_LIST_PTR standard, void* extended) noexcept
        : standard_(standard), extended_(extended) {}

    // The raw standard list, for callers that drive the module themselves.
    CK_FUNCTION_LIST_PTR getFunctionList() const noexcept { return standard_; }
    void* getExtendedFunctionList() const noexcept { return extended_; }

    // One checked method per standard entry, with the entry's own parameters.
#define ZV_PKCS11_STANDARD_FUNCTION(name)                                  \
    template <typename... Args>                                            \
    void name(Args&&... args) const {                                      \
        callChecked(standard_->name, std::forward<Args>(args)...);         \
    }
#include "pkcs11/standard_functions.def"
#undef ZV_PKCS11_STANDARD_FUNCTION

    // The maker's extended entries the system uses.
    void vendorInitToken(CK_SLOT_ID slot, CK_UTF8CHAR_PTR pin, CK_ULONG pinLen, void* initRecord) const;
    void vendorGetTokenInfoExtended(CK_SLOT_ID slot, void* record) const;
    void vendorUnblockUserPin(CK_SESSION_HANDLE session) const;
    void vendorSetTokenLabel(CK_SESSION_HANDLE session, CK_UTF8CHAR_PTR label, CK_ULONG labelLen) const;
    void vendorGetTokenLabel(CK_SESSION_HANDLE session, CK_UTF8CHAR_PTR label, CK_ULONG_PTR labelLen) const;
    void vendorSessionOption(CK_SESSION_HANDLE session, CK_ULONG option, CK_ULONG_PTR value) const;
    void vendorSlotOption(CK_SLOT_ID slot, CK_ULONG option, CK_ULONG_PTR value) const;

    // Extended entries present in the list whose roles the system does not use.
    void vendorCall88(CK_ULONG a) const;
    void vendorCall224(CK_ULONG a, CK_ULONG b, CK_ULONG c, CK_ULONG d, CK_ULONG e, CK_ULONG f) const;
    void vendorCall232(CK_ULONG a, CK_ULONG b, CK_ULONG c, CK_ULONG d, CK_ULONG e) const;
    void vendorCall240(CK_ULONG a, CK_ULONG b, CK_ULONG c) const;
    void vendorCall248(CK_ULONG a, CK_ULONG b, CK_ULONG c) const;

private:
    // Parameters are non-deduced so arguments convert to the entry's own types.
    // A missing entry is answered like an unsupported function rather than
    // jumping through a null pointer.
    template <typename... Params>
    static void callChecked(CK_RV (*entry)(Params...), std::type_identity_t<Params>... args) {
        if (entry == nullptr) throwPkcs11Exception(CKR_FUNCTION_NOT_SUPPORTED);
        const CK_RV rv = entry(args...);
        if (rv != CKR_OK) throwPkcs11Exception(rv);
    }

    template <typename Fn>
    Fn extendedEntry(vendor::ExtendedOffset offset) const noexcept {
        Fn entry = nullptr;
        std::memcpy(&entry, static_cast<const char*>(extended_) + static_cast<std::size_t>(offset), sizeof entry);
        return entry;
    }

    CK_FUNCTION_LIST_PTR standard_ = nullptr;
    void* extended_ = nullptr;
};

}  // namespace zorvana::pkcs11
