/*
 * Each extended method copies one function pointer out of the maker's extended list at a fixed
 * byte offset and calls it through callChecked, so a null entry throws as an unsupported function
 * and any result other than CKR_OK throws that code's exception. The list must first be set
 * through the two-pointer constructor, because extendedEntry reads from extended_ as given.
 */
#include "pkcs11/function_list.h"

namespace zorvana::pkcs11 {

using vendor::ExtendedOffset;

void FunctionList::vendorInitToken(CK_SLOT_ID slot, CK_UTF8CHAR_PTR pin, CK_ULONG pinLen, void* initRecord) const {
    // The PIN goes as a pointer and a count of UTF-8 bytes, not characters; initRecord is passed
    // on as it is.
    callChecked(extendedEntry<vendor::InitTokenFn>(ExtendedOffset::InitToken), slot, pin, pinLen, initRecord);
}

void FunctionList::vendorGetTokenInfoExtended(CK_SLOT_ID slot, void* record) const {
    callChecked(extendedEntry<vendor::GetTokenInfoExtendedFn>(ExtendedOffset::GetTokenInfoExtended), slot, record);
}

void FunctionList::vendorUnblockUserPin(CK_SESSION_HANDLE session) const {
    callChecked(extendedEntry<vendor::UnblockUserPinFn>(ExtendedOffset::UnblockUserPin), session);
}

void FunctionList::vendorSetTokenLabel(CK_SESSION_HANDLE session, CK_UTF8CHAR_PTR label, CK_ULONG labelLen) const {
    callChecked(extendedEntry<vendor::SetTokenLabelFn>(ExtendedOffset::SetTokenLabel), session, label, labelLen);
}

void FunctionList::vendorGetTokenLabel(CK_SESSION_HANDLE session, CK_UTF8CHAR_PTR label, CK_ULONG_PTR labelLen) const {
    // Session::getTokenLabel first calls this with a null label, to have the length written into
    // labelLen, then calls again with a buffer of that size.
    callChecked(extendedEntry<vendor::GetTokenLabelFn>(ExtendedOffset::GetTokenLabel), session, label, labelLen);
}

void FunctionList::vendorSessionOption(CK_SESSION_HANDLE session, CK_ULONG option, CK_ULONG_PTR value) const {
    callChecked(extendedEntry<vendor::SessionOptionFn>(ExtendedOffset::SessionOption), session, option, value);
}

void FunctionList::vendorSlotOption(CK_SLOT_ID slot, CK_ULONG option, CK_ULONG_PTR value) const {
    callChecked(extendedEntry<vendor::SlotOptionFn>(ExtendedOffset::SlotOption), slot, option, value);
}

// Named by the entry's byte offset in the extended list; the arguments go as plain CK_ULONG
// values.
void FunctionList::vendorCall88(CK_ULONG a) const {
    callChecked(extendedEntry<vendor::Unused1Fn>(ExtendedOffset::Unused88), a);
}

void FunctionList::vendorCall224(CK_ULONG a, CK_ULONG b, CK_ULONG c, CK_ULONG d, CK_ULONG e, CK_ULONG f) const {
    callChecked(extendedEntry<vendor::Unused6Fn>(ExtendedOffset::Unused224), a, b, c, d, e, f);
}

void FunctionList::vendorCall232(CK_ULONG a, CK_ULONG b, CK_ULONG c, CK_ULONG d, CK_ULONG e) const {
    callChecked(extendedEntry<vendor::Unused5Fn>(ExtendedOffset::Unused232), a, b, c, d, e);
}

void FunctionList::vendorCall240(CK_ULONG a, CK_ULONG b, CK_ULONG c) const {
    callChecked(extendedEntry<vendor::Unused3Fn>(ExtendedOffset::Unused240), a, b, c);
}

// Same three-argument entry type as vendorCall240, read from a different offset.
void FunctionList::vendorCall248(CK_ULONG a, CK_ULONG b, CK_ULONG c) const {
    callChecked(extendedEntry<vendor::Unused3Fn>(ExtendedOffset::Unused248), a, b, c);
}

}  // namespace zorvana::pkcs11
