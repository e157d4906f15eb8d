// The maker's extended function list, addressed by byte offset: format,
// extended token information, unblock, label and the PIN-change options.
// Left out of the variant built with ZVST_NO_EXTENDED.
#ifndef ZVST_NO_EXTENDED

#include "platform/softtoken/api.h"

#include "pkcs11/vendor.h"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace zvst;
namespace v = zorvana::pkcs11::vendor;

namespace {

constexpr std::size_t kMaxLabelLength = 128;
constexpr CK_ULONG kMaxRetries = 15;

// Views the caller memory named by an address and a length from a vendor record. Nothing is
// copied, and checkInitRecord lets a null address through only with length 0.
std::string_view text(std::uint64_t address, std::uint64_t length) {
    return {reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address)), static_cast<std::size_t>(length)};
}

// Checks a format record before any token state is touched. Each of these gives CKR_ARGUMENTS_BAD:
// a wrong size field, withoutPin above 1, a null text with a nonzero length, an overlong label, or
// a changer or retry count out of range. PIN lengths are checked last and give CKR_PIN_LEN_RANGE.
CK_RV checkInitRecord(const v::InitRecord& record) {
    const auto validText = [](std::uint64_t address, std::uint64_t length) { return address != 0 || length == 0; };
    if (record.size != v::init_record::kSize || record.withoutPin > 1 ||
        !validText(record.adminPin, record.adminPinLength) || !validText(record.userPin, record.userPinLength) ||
        !validText(record.label, record.labelLength) || record.labelLength > kMaxLabelLength)
        return CKR_ARGUMENTS_BAD;
    if (record.userPinChanger < v::init_record::kChangerAdmin || record.userPinChanger > v::init_record::kChangerBoth)
        return CKR_ARGUMENTS_BAD;
    if (record.maxAdminRetries < 1 || record.maxAdminRetries > kMaxRetries || record.maxUserRetries < 1 ||
        record.maxUserRetries > kMaxRetries)
        return CKR_ARGUMENTS_BAD;
    // Requires 1 <= minimum <= length <= kMaxPinLength, so an empty PIN always fails. With minimum
    // 4, a 3-character PIN fails and a 4-character one passes.
    const auto lengthsFit = [](std::uint64_t minimum, std::uint64_t pinLength) {
        return minimum >= 1 && minimum <= kMaxPinLength && pinLength >= minimum && pinLength <= kMaxPinLength;
    };
    if (!lengthsFit(record.minAdminPinLength, record.adminPinLength) ||
        !lengthsFit(record.minUserPinLength, record.userPinLength))
        return CKR_PIN_LEN_RANGE;
    return CKR_OK;
}

// Each PIN gets its new retry limit and minimum length, loses its history and secret, and takes
// the new PIN. The changer, a cleared pending-change flag, the label and the object list follow.
void applyFormat(TokenData& token, const v::InitRecord& record) {
    const auto reset = [](PinState& pin, std::string_view newPin, std::uint64_t retries, std::uint64_t minLength) {
        pin.retriesMax = retries;
        pin.minLength = minLength;
        pin.history.clear();
        pin.current = PinSecret{};
        pin.set(newPin, 0);
    };
    reset(token.admin, text(record.adminPin, record.adminPinLength), record.maxAdminRetries, record.minAdminPinLength);
    reset(token.user, text(record.userPin, record.userPinLength), record.maxUserRetries, record.minUserPinLength);
    token.userPinChanger = record.userPinChanger;
    token.userPinChangePending = false;
    token.label = std::string(text(record.label, record.labelLength));
    // Hardware features belong to the token, not to its contents.
    std::erase_if(token.objects, [](const StoredObject& object) {
        // Keys, certificates and every other object whose class is not CKO_HW_FEATURE are erased.
        return getUlong(object.attrs, CKA_CLASS) != CKO_HW_FEATURE;
    });
}

// The record is copied out of caller memory once, so the checks and the writes see the same
// values.
CK_RV initToken(CK_SLOT_ID slotId, CK_UTF8CHAR_PTR pin, CK_ULONG pinLength, void* recordPtr) {
    return withModule("InitToken", [&](Module& mod, auto&) -> CK_RV {
        if (!recordPtr || !validBuffer(pin, pinLength)) return CKR_ARGUMENTS_BAD;
        v::InitRecord record;
        std::memcpy(&record, recordPtr, sizeof record);
        if (const CK_RV rv = checkInitRecord(record); rv != CKR_OK) return rv;
        Slot* slot = mod.findSlot(slotId);
        if (!slot) return CKR_SLOT_ID_INVALID;
        mod.refreshSlot(*slot);
        if (!slot->present) return CKR_TOKEN_NOT_PRESENT;
        const CK_RV rv = mod.changeToken(*slot, [&](TokenData& token, bool& modified) -> CK_RV {
            if (record.withoutPin == 1) {
                // Formatting without a PIN is the way back from a blocked Admin PIN only.
                if (!token.admin.locked()) return CKR_ACTION_PROHIBITED;
            } else {
                // A failed Admin PIN check that moved the retry counter still sets modified, so
                // changeToken learns of the change even though the format is refused.
                const CK_ULONG before = token.admin.retriesLeft;
                const CK_RV verified = token.admin.verify(std::string_view(reinterpret_cast<const char*>(pin), pinLength));
                modified = token.admin.retriesLeft != before;
                if (verified != CKR_OK) return verified;
            }
            applyFormat(token, record);
            modified = true;
            return CKR_OK;
        });
        if (rv != CKR_OK) return rv;
        // A formatted token starts afresh: this application's sessions on it are gone.
        for (auto it = mod.sessions.begin(); it != mod.sessions.end();)
            it = it->second.slot == slotId ? mod.sessions.erase(it) : std::next(it);
        // The slot's session objects and its login go along with the sessions, which leaves the
        // slot logged out.
        slot->sessionObjects.clear();
        slot->login = Login::None;
        return CKR_OK;
    });
}

// The caller must put kSize in the size field first. The record is then zeroed and the size
// written back, so any field not filled below reads 0.
CK_RV getTokenInfoExtended(CK_SLOT_ID slotId, void* recordPtr) {
    return withModule("GetTokenInfoExtended", [&](Module& mod, auto&) -> CK_RV {
        if (!recordPtr) return CKR_ARGUMENTS_BAD;
        auto* record = static_cast<v::TokenInfoExtended*>(recordPtr);
        if (record->at(v::token_info::kSizeField) != v::token_info::kSize) return CKR_ARGUMENTS_BAD;
        Slot* slot = mod.findSlot(slotId);
        if (!slot) return CKR_SLOT_ID_INVALID;
        mod.refreshSlot(*slot);
        if (!slot->present) return CKR_TOKEN_NOT_PRESENT;
        const TokenData& token = *slot->token;
        namespace ti = v::token_info;
        std::memset(record, 0, sizeof *record);
        record->at(ti::kSizeField) = ti::kSize;
        std::uint64_t flags = token.userPinChanger & (ti::kFlagAdminMayChangeUserPin | ti::kFlagUserMayChangeUserPin);
        if (token.admin.changed) flags |= ti::kFlagAdminPinChanged;
        if (token.user.changed) flags |= ti::kFlagUserPinChanged;
        if (token.hasFlash) flags |= ti::kFlagHasFlash;
        if (token.flag9) flags |= ti::kFlagModelBit9;
        record->at(ti::kFlags) = flags;
        record->at(ti::kMinAdminPinLength) = token.admin.minLength;
        record->at(ti::kMinUserPinLength) = token.user.minLength;
        record->at(ti::kAdminRetriesMax) = token.admin.retriesMax;
        record->at(ti::kAdminRetriesLeft) = token.admin.retriesLeft;
        record->at(ti::kUserRetriesMax) = token.user.retriesMax;
        record->at(ti::kUserRetriesLeft) = token.user.retriesLeft;
        const std::uint64_t used = token.usedMemory();
        record->at(ti::kTotalMemory) = token.totalMemory;
        // Clamped so that used memory at or over the total reports 0 free: a total of 1000 and
        // 1200 used give 0 rather than a wrapped unsigned value.
        record->at(ti::kFreeMemory) = used < token.totalMemory ? token.totalMemory - used : 0;
        record->at(ti::kVendorClass) = token.vendorClass;
        return CKR_OK;
    });
}

// Needs an Admin login on the session's slot. Restores the User PIN retry counter to its maximum
// and leaves the PIN itself as it was.
CK_RV unblockUserPin(CK_SESSION_HANDLE handle) {
    return withSession("UnblockUserPin", handle, [&](Module& mod, Session&, Slot& slot) -> CK_RV {
        if (slot.login != Login::Admin) return CKR_USER_NOT_LOGGED_IN;
        return mod.changeToken(slot, [&](TokenData& token, bool& modified) -> CK_RV {
            token.user.retriesLeft = token.user.retriesMax;
            modified = true;
            return CKR_OK;
        });
    });
}

// Needs a read-write session and any login other than None. The label is taken as raw bytes, up to
// kMaxLabelLength, with no terminator needed.
CK_RV setTokenLabel(CK_SESSION_HANDLE handle, CK_UTF8CHAR_PTR label, CK_ULONG length) {
    return withSession("SetTokenLabel", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        if (!validBuffer(label, length) || length > kMaxLabelLength) return CKR_ARGUMENTS_BAD;
        if (!session.readWrite) return CKR_SESSION_READ_ONLY;
        if (slot.login == Login::None) return CKR_USER_NOT_LOGGED_IN;
        return mod.changeToken(slot, [&](TokenData& token, bool& modified) -> CK_RV {
            token.label.assign(reinterpret_cast<const char*>(label), length);
            modified = true;
            return CKR_OK;
        });
    });
}

// A null buffer only reports the length. A short buffer gets CKR_BUFFER_TOO_SMALL along with the
// needed length: for the label abc and *length 2, the call returns that code and sets *length to
// 3. The copy has no terminator.
CK_RV getTokenLabel(CK_SESSION_HANDLE handle, CK_UTF8CHAR_PTR buffer, CK_ULONG_PTR length) {
    return withSession("GetTokenLabel", handle, [&](Module&, Session&, Slot& slot) -> CK_RV {
        if (!length) return CKR_ARGUMENTS_BAD;
        const std::string label = reportedLabel(*slot.token);
        if (!buffer) {
            *length = label.size();
            return CKR_OK;
        }
        if (*length < label.size()) {
            *length = label.size();
            return CKR_BUFFER_TOO_SMALL;
        }
        std::memcpy(buffer, label.data(), label.size());
        *length = label.size();
        return CKR_OK;
    });
}

// Accepts only kSessionOptionForcePinChange with *value 0 or 1, under an Admin login. A value of 1
// sets the pending User PIN change and 0 clears it. A token without PIN expiry returns
// CKR_FUNCTION_NOT_SUPPORTED before modified is set.
CK_RV sessionOption(CK_SESSION_HANDLE handle, CK_ULONG option, CK_ULONG_PTR value) {
    return withSession("SessionOption", handle, [&](Module& mod, Session&, Slot& slot) -> CK_RV {
        if (!value || option != v::kSessionOptionForcePinChange || *value > 1) return CKR_ARGUMENTS_BAD;
        if (slot.login != Login::Admin) return CKR_USER_NOT_LOGGED_IN;
        return mod.changeToken(slot, [&](TokenData& token, bool& modified) -> CK_RV {
            if (!token.pinExpirySupported) return CKR_FUNCTION_NOT_SUPPORTED;
            token.userPinChangePending = *value == 1;
            modified = true;
            return CKR_OK;
        });
    });
}

// Accepts only kSlotOptionPinPolicyState with *value 1 and answers through the return code:
// CKR_PIN_EXPIRED while a User PIN change is pending, CKR_OK otherwise. *value is never written.
CK_RV slotOption(CK_SLOT_ID slotId, CK_ULONG option, CK_ULONG_PTR value) {
    return withModule("SlotOption", [&](Module& mod, auto&) -> CK_RV {
        if (!value || option != v::kSlotOptionPinPolicyState || *value != 1) return CKR_ARGUMENTS_BAD;
        Slot* slot = mod.findSlot(slotId);
        if (!slot) return CKR_SLOT_ID_INVALID;
        mod.refreshSlot(*slot);
        if (!slot->present) return CKR_TOKEN_NOT_PRESENT;
        if (!slot->token->pinExpirySupported) return CKR_FUNCTION_NOT_SUPPORTED;
        return slot->token->userPinChangePending ? CKR_PIN_EXPIRED : CKR_OK;
    });
}

// Entries the system never calls.
CK_RV unused1(CK_ULONG) { return CKR_FUNCTION_NOT_SUPPORTED; }
CK_RV unused3(CK_ULONG, CK_ULONG, CK_ULONG) { return CKR_FUNCTION_NOT_SUPPORTED; }
CK_RV unused5(CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG) { return CKR_FUNCTION_NOT_SUPPORTED; }
CK_RV unused6(CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG) { return CKR_FUNCTION_NOT_SUPPORTED; }

// Untyped function pointers laid out as the vendor header defines. Entries that are never put stay
// null.
struct ExtendedList {
    void* entries[v::kExtendedListEntries] = {};

    template <class Fn>
    void put(v::ExtendedOffset offset, Fn fn) {
        // A byte offset becomes an index by division by the pointer size: offset 16 with 8-byte
        // pointers is entry 2.
        entries[static_cast<std::size_t>(offset) / sizeof(void*)] = reinterpret_cast<void*>(fn);
    }
};

// Each function is cast to its exact vendor pointer type before put, so a signature that does not
// match that type fails to compile.
ExtendedList makeExtendedList() {
    using O = v::ExtendedOffset;
    ExtendedList list;
    list.put(O::InitToken, static_cast<v::InitTokenFn>(initToken));
    list.put(O::GetTokenInfoExtended, static_cast<v::GetTokenInfoExtendedFn>(getTokenInfoExtended));
    list.put(O::UnblockUserPin, static_cast<v::UnblockUserPinFn>(unblockUserPin));
    list.put(O::SetTokenLabel, static_cast<v::SetTokenLabelFn>(setTokenLabel));
    list.put(O::GetTokenLabel, static_cast<v::GetTokenLabelFn>(getTokenLabel));
    list.put(O::SessionOption, static_cast<v::SessionOptionFn>(sessionOption));
    list.put(O::SlotOption, static_cast<v::SlotOptionFn>(slotOption));
    list.put(O::Unused88, static_cast<v::Unused1Fn>(unused1));
    list.put(O::Unused224, static_cast<v::Unused6Fn>(unused6));
    list.put(O::Unused232, static_cast<v::Unused5Fn>(unused5));
    list.put(O::Unused240, static_cast<v::Unused3Fn>(unused3));
    list.put(O::Unused248, static_cast<v::Unused3Fn>(unused3));
    return list;
}

ExtendedList extendedList = makeExtendedList();

}  // namespace

// Returns a pointer to the first entry of the single table built at initialization. Callers index
// it by the same byte offsets.
extern "C" ZVST_EXPORT CK_RV C_EX_GetFunctionListExtended(void** list) {
    return guarded("C_EX_GetFunctionListExtended", [&]() -> CK_RV {
        if (!list) return CKR_ARGUMENTS_BAD;
        *list = extendedList.entries;
        return CKR_OK;
    });
}

#endif  // ZVST_NO_EXTENDED
