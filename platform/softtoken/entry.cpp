// Module entry: the standard function list, C_Initialize, C_Finalize, C_GetInfo.
#include "platform/softtoken/api.h"

#include <cstring>

using namespace zvst;

namespace {

// Every entry the system does not use answers this.
CK_RV notSupported() { return CKR_FUNCTION_NOT_SUPPORTED; }

// Each assignment to a function-list entry deduces Args from that entry's pointer type. This
// yields one stub per signature that ignores its arguments and answers CKR_FUNCTION_NOT_SUPPORTED.
template <class... Args>
CK_RV unsupported(Args...) {
    return notSupported();
}

// Null arguments mean default behaviour. The four mutex callbacks must be given all together or
// not at all. When they are given, the caller must also allow native locking, because this module
// never calls them.
CK_RV checkInitArgs(const CK_C_INITIALIZE_ARGS* args) {
    if (!args) return CKR_OK;
    if (args->pReserved) return CKR_ARGUMENTS_BAD;
    const int given = (args->CreateMutex != nullptr) + (args->DestroyMutex != nullptr) + (args->LockMutex != nullptr) +
                      (args->UnlockMutex != nullptr);
    if (given != 0 && given != 4) return CKR_ARGUMENTS_BAD;
    // We lock with the operating system's primitives only.
    if (given == 4 && !(args->flags & CKF_OS_LOCKING_OK)) return CKR_CANT_LOCK;
    return CKR_OK;
}

}  // namespace

extern "C" {

// Checks the arguments before taking the lock. It then resets all state left from an earlier
// initialise/finalise cycle and scans for tokens under a fresh folder.
ZVST_EXPORT CK_RV C_Initialize(CK_VOID_PTR initArgs) {
    return guarded("C_Initialize", [&]() -> CK_RV {
        if (const CK_RV rv = checkInitArgs(static_cast<const CK_C_INITIALIZE_ARGS*>(initArgs)); rv != CKR_OK) return rv;
        Module& mod = module();
        std::lock_guard lock(mod.mutex);
        if (mod.initialized) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
        mod.folder = stateFolder();
        mod.slots.clear();
        mod.events.clear();
        mod.sessions.clear();
        mod.waitUsed = false;
        // The scan runs before initialized is set, and the events it records are cleared
        // afterwards. As a result, a later slot-event wait reports only changes that happen after
        // this call.
        mod.scanAll();
        mod.initialized = true;
        // Tokens present at start are no events.
        mod.events.clear();
        for (auto& [id, slot] : mod.slots) slot.removalUnacked = false;
        return CKR_OK;
    });
}

// Clears initialized first, so that calls made after it see CKR_CRYPTOKI_NOT_INITIALIZED. The
// generation bump and notify_all then let waiting threads notice the finalize and leave.
ZVST_EXPORT CK_RV C_Finalize(CK_VOID_PTR reserved) {
    return guarded("C_Finalize", [&]() -> CK_RV {
        if (reserved) return CKR_ARGUMENTS_BAD;
        Module& mod = module();
        std::unique_lock lock(mod.mutex);
        if (!mod.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
        mod.initialized = false;
        ++mod.generation;
        mod.changed.notify_all();
        // Pending waits end before we return, so the library can be unloaded.
        mod.changed.wait(lock, [&] { return mod.waiters == 0; });
        mod.sessions.clear();
        mod.slots.clear();
        mod.events.clear();
        return CKR_OK;
    });
}

// Runs only after C_Initialize, as withModule refuses otherwise. The structure is zeroed before
// the fields are filled, so no bytes are left unset.
ZVST_EXPORT CK_RV C_GetInfo(CK_INFO_PTR info) {
    return withModule("C_GetInfo", [&](Module&, auto&) -> CK_RV {
        if (!info) return CKR_ARGUMENTS_BAD;
        std::memset(info, 0, sizeof *info);
        info->cryptokiVersion = {CRYPTOKI_VERSION_MAJOR, CRYPTOKI_VERSION_MINOR};
        padCopy(info->manufacturerID, sizeof info->manufacturerID, "Zorvana");
        padCopy(info->libraryDescription, sizeof info->libraryDescription, "Zorvana soft token module");
        info->libraryVersion = {1, 0};
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list);

}  // extern "C"

namespace {

// Built once, when the library is loaded. Entries given unsupported always answer
// CKR_FUNCTION_NOT_SUPPORTED; the others point to the module's own implementations.
CK_FUNCTION_LIST makeFunctionList() {
    CK_FUNCTION_LIST list{};
    list.version = {CRYPTOKI_VERSION_MAJOR, CRYPTOKI_VERSION_MINOR};
    list.C_Initialize = C_Initialize;
    list.C_Finalize = C_Finalize;
    list.C_GetInfo = C_GetInfo;
    list.C_GetFunctionList = C_GetFunctionList;
    list.C_GetSlotList = C_GetSlotList;
    list.C_GetSlotInfo = C_GetSlotInfo;
    list.C_GetTokenInfo = C_GetTokenInfo;
    list.C_GetMechanismList = C_GetMechanismList;
    list.C_GetMechanismInfo = C_GetMechanismInfo;
    list.C_InitToken = unsupported;
    list.C_InitPIN = C_InitPIN;
    list.C_SetPIN = C_SetPIN;
    list.C_OpenSession = C_OpenSession;
    list.C_CloseSession = C_CloseSession;
    list.C_CloseAllSessions = unsupported;
    list.C_GetSessionInfo = C_GetSessionInfo;
    list.C_GetOperationState = unsupported;
    list.C_SetOperationState = unsupported;
    list.C_Login = C_Login;
    list.C_Logout = C_Logout;
    list.C_CreateObject = C_CreateObject;
    list.C_CopyObject = unsupported;
    list.C_DestroyObject = C_DestroyObject;
    list.C_GetObjectSize = unsupported;
    list.C_GetAttributeValue = C_GetAttributeValue;
    list.C_SetAttributeValue = C_SetAttributeValue;
    list.C_FindObjectsInit = C_FindObjectsInit;
    list.C_FindObjects = C_FindObjects;
    list.C_FindObjectsFinal = C_FindObjectsFinal;
    list.C_EncryptInit = unsupported;
    list.C_Encrypt = unsupported;
    list.C_EncryptUpdate = unsupported;
    list.C_EncryptFinal = unsupported;
    list.C_DecryptInit = unsupported;
    list.C_Decrypt = unsupported;
    list.C_DecryptUpdate = unsupported;
    list.C_DecryptFinal = unsupported;
    list.C_DigestInit = C_DigestInit;
    list.C_Digest = C_Digest;
    list.C_DigestUpdate = unsupported;
    list.C_DigestKey = unsupported;
    list.C_DigestFinal = unsupported;
    list.C_SignInit = C_SignInit;
    list.C_Sign = C_Sign;
    list.C_SignUpdate = unsupported;
    list.C_SignFinal = unsupported;
    list.C_SignRecoverInit = unsupported;
    list.C_SignRecover = unsupported;
    list.C_VerifyInit = unsupported;
    list.C_Verify = unsupported;
    list.C_VerifyUpdate = unsupported;
    list.C_VerifyFinal = unsupported;
    list.C_VerifyRecoverInit = unsupported;
    list.C_VerifyRecover = unsupported;
    list.C_DigestEncryptUpdate = unsupported;
    list.C_DecryptDigestUpdate = unsupported;
    list.C_SignEncryptUpdate = unsupported;
    list.C_DecryptVerifyUpdate = unsupported;
    list.C_GenerateKey = unsupported;
    list.C_GenerateKeyPair = unsupported;
    list.C_WrapKey = unsupported;
    list.C_UnwrapKey = unsupported;
    list.C_DeriveKey = C_DeriveKey;
    list.C_SeedRandom = unsupported;
    list.C_GenerateRandom = C_GenerateRandom;
    list.C_GetFunctionStatus = unsupported;
    list.C_CancelFunction = unsupported;
    list.C_WaitForSlotEvent = C_WaitForSlotEvent;
    return list;
}

// A single static table, so every caller of C_GetFunctionList receives the same pointer.
CK_FUNCTION_LIST functionList = makeFunctionList();

}  // namespace

// Uses guarded rather than withModule, so the list can be fetched before C_Initialize, which
// callers need in order to reach C_Initialize through the table.
extern "C" ZVST_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    return guarded("C_GetFunctionList", [&]() -> CK_RV {
        if (!list) return CKR_ARGUMENTS_BAD;
        *list = &functionList;
        return CKR_OK;
    });
}
