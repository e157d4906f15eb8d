// Slot and token information, slot events and the mechanism list.
#include "platform/softtoken/api.h"
#include "platform/softtoken/mechanisms.h"

#include <chrono>
#include <cstring>

using namespace zvst;

namespace {

// How often a blocked C_WaitForSlotEvent looks at the state folder.
constexpr auto kPollInterval = std::chrono::milliseconds(200);

// A reader name recorded with the token takes priority; otherwise the slot name is appended to a
// fixed prefix.
std::string slotDescription(const Slot& slot) {
    if (slot.token && !slot.token->reader.empty()) return slot.token->reader;
    return "Zorvana Soft Reader " + slot.name;
}

// Requires a slot with a token; the callers shown reach it only after the presence check.
CK_FLAGS tokenFlags(const Slot& slot) {
    const TokenData& token = *slot.token;
    CK_FLAGS flags = CKF_RNG | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | CKF_TOKEN_INITIALIZED;
    const auto counterFlags = [&](const PinState& pin, CK_FLAGS low, CK_FLAGS finalTry, CK_FLAGS locked) {
        // Example with retriesMax 10: 10 left gives no flag, 3 gives COUNT_LOW, 1 gives FINAL_TRY
        // with COUNT_LOW, and 0 gives LOCKED alone.
        if (pin.retriesLeft == 0) return locked;
        if (pin.retriesLeft == 1) return finalTry | low;
        return pin.retriesLeft < pin.retriesMax ? low : CK_FLAGS{0};
    };
    flags |= counterFlags(token.user, CKF_USER_PIN_COUNT_LOW, CKF_USER_PIN_FINAL_TRY, CKF_USER_PIN_LOCKED);
    flags |= counterFlags(token.admin, CKF_SO_PIN_COUNT_LOW, CKF_SO_PIN_FINAL_TRY, CKF_SO_PIN_LOCKED);
    if (token.userPinChangePending) flags |= CKF_USER_PIN_TO_BE_CHANGED;
    return flags;
}

}  // namespace

extern "C" {

ZVST_EXPORT CK_RV C_GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR list, CK_ULONG_PTR count) {
    return withModule("C_GetSlotList", [&](Module& mod, auto&) -> CK_RV {
        if (!count) return CKR_ARGUMENTS_BAD;
        // Scanning first lets the list include tokens added or removed since the last call.
        mod.scanAll();
        std::vector<CK_SLOT_ID> ids;
        for (const auto& [id, slot] : mod.slots)
            if (!tokenPresent || slot.present) ids.push_back(id);
        // A null list is the PKCS#11 size query: count receives the number and nothing is written.
        if (!list) {
            *count = ids.size();
            return CKR_OK;
        }
        // A buffer that is too small gets the needed size in count and no entries.
        if (*count < ids.size()) {
            *count = ids.size();
            return CKR_BUFFER_TOO_SMALL;
        }
        std::copy(ids.begin(), ids.end(), list);
        *count = ids.size();
        // Removals are acknowledged only after a successful fill, not after size queries or
        // errors.
        for (auto& [id, slot] : mod.slots) mod.ackRemoval(slot);
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_GetSlotInfo(CK_SLOT_ID slotId, CK_SLOT_INFO_PTR info) {
    return withModule("C_GetSlotInfo", [&](Module& mod, auto&) -> CK_RV {
        if (!info) return CKR_ARGUMENTS_BAD;
        Slot* slot = mod.findSlot(slotId);
        if (!slot) return CKR_SLOT_ID_INVALID;
        mod.refreshSlot(*slot);
        std::memset(info, 0, sizeof *info);
        padCopy(info->slotDescription, sizeof info->slotDescription, slotDescription(*slot));
        padCopy(info->manufacturerID, sizeof info->manufacturerID, "Zorvana");
        // Presence comes from the refresh just above; the other flags are fixed.
        info->flags = CKF_REMOVABLE_DEVICE | CKF_HW_SLOT | (slot->present ? CKF_TOKEN_PRESENT : 0);
        info->hardwareVersion = {1, 0};
        info->firmwareVersion = {1, 0};
        // Reporting the slot here counts as having seen its removal.
        mod.ackRemoval(*slot);
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_GetTokenInfo(CK_SLOT_ID slotId, CK_TOKEN_INFO_PTR info) {
    return withModule("C_GetTokenInfo", [&](Module& mod, auto&) -> CK_RV {
        if (!info) return CKR_ARGUMENTS_BAD;
        Slot* slot = mod.findSlot(slotId);
        if (!slot) return CKR_SLOT_ID_INVALID;
        mod.refreshSlot(*slot);
        // An absent token gives an error rather than an empty token description.
        if (!slot->present) return CKR_TOKEN_NOT_PRESENT;
        const TokenData& token = *slot->token;
        std::memset(info, 0, sizeof *info);
        padCopy(info->label, sizeof info->label, reportedLabel(token));
        padCopy(info->manufacturerID, sizeof info->manufacturerID, token.manufacturer);
        padCopy(info->model, sizeof info->model, token.model);
        padCopy(info->serialNumber, sizeof info->serialNumber, token.serial);
        info->flags = tokenFlags(*slot);
        info->ulMaxSessionCount = CK_EFFECTIVELY_INFINITE;
        // ulSessionCount takes sessionCount with false, and the read-write count takes it with
        // true.
        info->ulSessionCount = mod.sessionCount(slotId, false);
        info->ulMaxRwSessionCount = CK_EFFECTIVELY_INFINITE;
        info->ulRwSessionCount = mod.sessionCount(slotId, true);
        info->ulMaxPinLen = kMaxPinLength;
        // The reported minimum is the User PIN's own length limit, not the policy object's
        // minimum.
        info->ulMinPinLen = token.user.minLength;
        const std::uint64_t used = token.usedMemory();
        // Usage above the total would wrap in the unsigned subtraction, so free memory is clamped
        // to 0.
        const std::uint64_t free = used < token.totalMemory ? token.totalMemory - used : 0;
        // Public and private memory are reported from one pool with the same figures.
        info->ulTotalPublicMemory = token.totalMemory;
        info->ulFreePublicMemory = free;
        info->ulTotalPrivateMemory = token.totalMemory;
        info->ulFreePrivateMemory = free;
        info->hardwareVersion = token.hardwareVersion;
        info->firmwareVersion = token.firmwareVersion;
        padCopy(info->utcTime, sizeof info->utcTime, "");
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_WaitForSlotEvent(CK_FLAGS flags, CK_SLOT_ID_PTR slotId, CK_VOID_PTR reserved) {
    return withModule("C_WaitForSlotEvent", [&](Module& mod, std::unique_lock<std::mutex>& lock) -> CK_RV {
        if (!slotId || reserved) return CKR_ARGUMENTS_BAD;
        // The wait is recorded on the module before anything else happens.
        mod.waitUsed = true;
        // Calling again means the removals handed out before have been seen.
        mod.ackRemovals(true);
        // The generation taken here lets the loop notice a change of generation or of
        // initialization while it waits, and then return CKR_CRYPTOKI_NOT_INITIALIZED.
        const std::uint64_t generation = mod.generation;
        ++mod.waiters;
        // Leave lowers waiters and wakes other waiters on every return path, including the returns
        // inside the loop.
        struct Leave {
            Module& mod;
            ~Leave() {
                --mod.waiters;
                mod.changed.notify_all();
            }
        } leave{mod};
        for (;;) {
            if (!mod.initialized || mod.generation != generation) return CKR_CRYPTOKI_NOT_INITIALIZED;
            mod.scanAll();
            // An event is looked for only after a fresh scan, so a change found by that scan is
            // reported at once.
            if (mod.takeEvent(*slotId)) return CKR_OK;
            // With CKF_DONT_BLOCK the call makes a single scan and returns CKR_NO_EVENT when
            // nothing is pending.
            if (flags & CKF_DONT_BLOCK) return CKR_NO_EVENT;
            // wait_for releases the module lock while waiting and wakes on notify or after
            // kPollInterval, so the folder is rescanned at least every 200 ms.
            mod.changed.wait_for(lock, kPollInterval);
        }
    });
}

ZVST_EXPORT CK_RV C_GetMechanismList(CK_SLOT_ID slotId, CK_MECHANISM_TYPE_PTR list, CK_ULONG_PTR count) {
    return withModule("C_GetMechanismList", [&](Module& mod, auto&) -> CK_RV {
        if (!count) return CKR_ARGUMENTS_BAD;
        Slot* slot = mod.findSlot(slotId);
        if (!slot) return CKR_SLOT_ID_INVALID;
        mod.refreshSlot(*slot);
        if (!slot->present) return CKR_TOKEN_NOT_PRESENT;
        const std::vector<Mechanism>& mechanisms = supportedMechanisms(*slot->token);
        // A null list is a size query; only a non-null list too short for every type is an error.
        if (list && *count < mechanisms.size()) {
            *count = mechanisms.size();
            return CKR_BUFFER_TOO_SMALL;
        }
        if (list)
            for (std::size_t i = 0; i < mechanisms.size(); ++i) list[i] = mechanisms[i].type;
        *count = mechanisms.size();
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_GetMechanismInfo(CK_SLOT_ID slotId, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO_PTR info) {
    return withModule("C_GetMechanismInfo", [&](Module& mod, auto&) -> CK_RV {
        if (!info) return CKR_ARGUMENTS_BAD;
        Slot* slot = mod.findSlot(slotId);
        if (!slot) return CKR_SLOT_ID_INVALID;
        mod.refreshSlot(*slot);
        if (!slot->present) return CKR_TOKEN_NOT_PRESENT;
        // This is a linear search over the token's list; a type the token does not offer gives
        // CKR_MECHANISM_INVALID.
        for (const Mechanism& mechanism : supportedMechanisms(*slot->token)) {
            if (mechanism.type == type) {
                *info = mechanism.info;
                return CKR_OK;
            }
        }
        return CKR_MECHANISM_INVALID;
    });
}

}  // extern "C"
