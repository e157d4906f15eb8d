/*
 * Stands in for a PKCS#11 module in tests: it fills a standard function list and a vendor extended
 * table with entry points that each count the call by name in callCounts and then run the matching
 * std::function member the test set. An entry without a handler answers CKR_OK. Plain function
 * pointers cannot carry an object, so the entries reach the instance through one global pointer,
 * and only one FakeModule may exist at a time. slotInfo builds slot descriptions for handlers to
 * return.
 */
#include "fake_module.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zorvana::pkcs11::testing {
namespace {

// Set by the constructor and cleared by the destructor; entry points dereference it, so they may
// only be called while a FakeModule lives.
FakeModule* g_live = nullptr;

// Counts the call and runs the test's handler; an entry without one answers OK.
template <typename Handler, typename... Args>
CK_RV dispatch(const char* name, Handler FakeModule::*handler, Args... args) {
    ++g_live->callCounts[name];
    const auto& fn = g_live->*handler;
    return fn ? fn(args...) : CKR_OK;
}

// Generates one template forwarder per entry. Its argument types are fixed where the constructor
// takes its address, e.g. C_GetSlotInfoFake<CK_SLOT_ID, CK_SLOT_INFO*>, to match that slot's
// signature.
#define ZV_FAKE_ENTRY(entry, member)                                             \
    template <typename... Args>                                                  \
    CK_RV entry##Fake(Args... args) {                                            \
        return dispatch(#entry, &FakeModule::member, args...);                   \
    }
ZV_FAKE_ENTRY(C_GetSlotInfo, getSlotInfo)
ZV_FAKE_ENTRY(C_GetTokenInfo, getTokenInfo)
ZV_FAKE_ENTRY(C_OpenSession, openSession)
ZV_FAKE_ENTRY(C_CloseSession, closeSession)
ZV_FAKE_ENTRY(C_GetAttributeValue, getAttributeValue)
ZV_FAKE_ENTRY(C_FindObjectsInit, findObjectsInit)
ZV_FAKE_ENTRY(C_FindObjects, findObjects)
ZV_FAKE_ENTRY(C_FindObjectsFinal, findObjectsFinal)
ZV_FAKE_ENTRY(vendorGetTokenLabel, getTokenLabel)
ZV_FAKE_ENTRY(vendorSlotOption, slotOption)
#undef ZV_FAKE_ENTRY

CK_RV openSessionFake(CK_SLOT_ID slot, CK_FLAGS flags, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR handle) {
    // Drops the application pointer and the notify callback, so the test's openSession handler
    // sees only slot, flags and the handle pointer.
    return C_OpenSessionFake(slot, flags, handle);
}

template <typename Fn>
void* asEntry(Fn fn) {
    // The extended table holds void*, so a reader must cast each entry back to its exact signature
    // before calling it.
    return reinterpret_cast<void*>(fn);
}

}  // namespace

FakeModule::FakeModule() {
    // A second live instance would take over g_live from the first, so it is refused instead.
    if (g_live != nullptr) throw std::logic_error("one FakeModule at a time");
    g_live = this;
    // Default handler: every open succeeds with session handle 1, so tests that do not care about
    // sessions need not set one.
    openSession = [](CK_SLOT_ID, CK_FLAGS, CK_SESSION_HANDLE* handle) {
        *handle = 1;
        return CKR_OK;
    };
    standard.C_GetSlotInfo = &C_GetSlotInfoFake<CK_SLOT_ID, CK_SLOT_INFO*>;
    standard.C_GetTokenInfo = &C_GetTokenInfoFake<CK_SLOT_ID, CK_TOKEN_INFO*>;
    standard.C_OpenSession = &openSessionFake;
    standard.C_CloseSession = &C_CloseSessionFake<CK_SESSION_HANDLE>;
    standard.C_GetAttributeValue = &C_GetAttributeValueFake<CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG>;
    standard.C_FindObjectsInit = &C_FindObjectsInitFake<CK_SESSION_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG>;
    standard.C_FindObjects = &C_FindObjectsFake<CK_SESSION_HANDLE, CK_OBJECT_HANDLE_PTR, CK_ULONG, CK_ULONG_PTR>;
    standard.C_FindObjectsFinal = &C_FindObjectsFinalFake<CK_SESSION_HANDLE>;
    // The extended offsets are treated as byte offsets into the table; dividing by sizeof(void*)
    // gives the slot index, e.g. offset 16 with 8-byte pointers is index 2.
    extended[static_cast<std::size_t>(vendor::ExtendedOffset::GetTokenLabel) / sizeof(void*)] =
        asEntry(&vendorGetTokenLabelFake<CK_SESSION_HANDLE, CK_UTF8CHAR_PTR, CK_ULONG_PTR>);
    extended[static_cast<std::size_t>(vendor::ExtendedOffset::SlotOption) / sizeof(void*)] =
        asEntry(&vendorSlotOptionFake<CK_SLOT_ID, CK_ULONG, CK_ULONG_PTR>);
}

FakeModule::~FakeModule() {
    // Clearing the pointer lets the next test construct its own FakeModule.
    g_live = nullptr;
}

// The text fields are blank-padded and not null-terminated, as PKCS#11 fixed-width fields are. A
// description longer than the field is cut to the field's width, and the flags hold only
// CKF_TOKEN_PRESENT or nothing.
CK_SLOT_INFO slotInfo(const std::string& description, bool tokenPresent) {
    CK_SLOT_INFO info{};
    std::memset(info.slotDescription, ' ', sizeof info.slotDescription);
    std::memset(info.manufacturerID, ' ', sizeof info.manufacturerID);
    std::memcpy(info.slotDescription, description.data(), std::min(description.size(), sizeof info.slotDescription));
    info.flags = tokenPresent ? CKF_TOKEN_PRESENT : 0;
    return info;
}

}  // namespace zorvana::pkcs11::testing
