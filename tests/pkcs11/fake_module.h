// A function table of our own for the faults a real module will not produce
// on demand: each entry counts its calls and answers through a replaceable
// handler. One FakeModule is live per test.
#pragma once

#include "pkcs11/function_list.h"

#include <array>
#include <functional>
#include <map>
#include <string>

namespace zorvana::pkcs11::testing {

struct FakeModule {
    FakeModule();
    ~FakeModule();
    FakeModule(const FakeModule&) = delete;
    FakeModule& operator=(const FakeModule&) = delete;

    int calls(const std::string& name) const {
        const auto found = callCounts.find(name);
        return found == callCounts.end() ? 0 : found->second;
    }

    std::map<std::string, int> callCounts;

    std::function<CK_RV(CK_SLOT_ID, CK_SLOT_INFO*)> getSlotInfo;
    std::function<CK_RV(CK_SLOT_ID, CK_TOKEN_INFO*)> getTokenInfo;
    std::function<CK_RV(CK_SLOT_ID, CK_FLAGS, CK_SESSION_HANDLE*)> openSession;
    std::function<CK_RV(CK_SESSION_HANDLE)> closeSession;
    std::function<CK_RV(CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG)> getAttributeValue;
    std::function<CK_RV(CK_SESSION_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG)> findObjectsInit;
    std::function<CK_RV(CK_SESSION_HANDLE, CK_OBJECT_HANDLE_PTR, CK_ULONG, CK_ULONG_PTR)> findObjects;
    std::function<CK_RV(CK_SESSION_HANDLE)> findObjectsFinal;
    std::function<CK_RV(CK_SESSION_HANDLE, CK_UTF8CHAR_PTR, CK_ULONG_PTR)> getTokenLabel;
    std::function<CK_RV(CK_SLOT_ID, CK_ULONG, CK_ULONG_PTR)> slotOption;

    CK_FUNCTION_LIST standard{};
    std::array<void*, vendor::kExtendedListEntries> extended{};
    FunctionList functions{&standard, extended.data()};
};

// Slot information as a module reports it: padded description, token flag.
CK_SLOT_INFO slotInfo(const std::string& description, bool tokenPresent);

}  // namespace zorvana::pkcs11::testing
