// Sessions, login state and random numbers.
#include "platform/softtoken/api.h"

#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <string_view>

using namespace zvst;

extern "C" {

// Only serial sessions are supported; the application pointer and the notify callback are ignored.
ZVST_EXPORT CK_RV C_OpenSession(CK_SLOT_ID slotId, CK_FLAGS flags, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR handle) {
    return withModule("C_OpenSession", [&](Module& mod, auto&) -> CK_RV {
        if (!handle) return CKR_ARGUMENTS_BAD;
        if (!(flags & CKF_SERIAL_SESSION)) return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
        Slot* slot = mod.findSlot(slotId);
        if (!slot) return CKR_SLOT_ID_INVALID;
        // The slot is refreshed first so that presence reflects the current token state.
        mod.refreshSlot(*slot);
        if (!slot->present) return CKR_TOKEN_NOT_PRESENT;
        const bool readWrite = (flags & CKF_RW_SESSION) != 0;
        // PKCS#11 forbids read-only sessions while the SO is logged in.
        if (!readWrite && slot->login == Login::Admin) return CKR_SESSION_READ_WRITE_SO_EXISTS;
        const CK_SESSION_HANDLE newHandle = mod.newHandle();
        // operator[] creates the session entry under the fresh handle.
        Session& session = mod.sessions[newHandle];
        session.slot = slotId;
        session.readWrite = readWrite;
        *handle = newHandle;
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_CloseSession(CK_SESSION_HANDLE handle) {
    return withModule("C_CloseSession", [&](Module& mod, auto&) -> CK_RV {
        // closeSession is reached only for a known handle.
        if (!mod.sessions.count(handle)) return CKR_SESSION_HANDLE_INVALID;
        mod.closeSession(handle);
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_GetSessionInfo(CK_SESSION_HANDLE handle, CK_SESSION_INFO_PTR info) {
    return withSession("C_GetSessionInfo", handle, [&](Module&, Session& session, Slot& slot) -> CK_RV {
        if (!info) return CKR_ARGUMENTS_BAD;
        std::memset(info, 0, sizeof *info);
        info->slotID = session.slot;
        // C_OpenSession accepts only serial sessions, so the serial flag is always set.
        info->flags = CKF_SERIAL_SESSION | (session.readWrite ? CKF_RW_SESSION : 0);
        switch (slot.login) {
        case Login::None: info->state = session.readWrite ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION; break;
        case Login::User: info->state = session.readWrite ? CKS_RW_USER_FUNCTIONS : CKS_RO_USER_FUNCTIONS; break;
        // An Admin login cannot coexist with read-only sessions, so the Admin state is always the
        // read-write one.
        case Login::Admin: info->state = CKS_RW_SO_FUNCTIONS; break;
        }
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_Login(CK_SESSION_HANDLE handle, CK_USER_TYPE userType, CK_UTF8CHAR_PTR pin, CK_ULONG pinLength) {
    return withSession("C_Login", handle, [&](Module& mod, Session&, Slot& slot) -> CK_RV {
        if (!validBuffer(pin, pinLength)) return CKR_ARGUMENTS_BAD;
        // A context-specific login is refused as if no operation required it.
        if (userType == CKU_CONTEXT_SPECIFIC) return CKR_OPERATION_NOT_INITIALIZED;
        if (userType != CKU_USER && userType != CKU_SO) return CKR_USER_TYPE_INVALID;
        const Login who = userType == CKU_SO ? Login::Admin : Login::User;
        // Login state belongs to the slot, so it is shared by every session open on that slot.
        if (slot.login == who) return CKR_USER_ALREADY_LOGGED_IN;
        if (slot.login != Login::None) return CKR_USER_ANOTHER_ALREADY_LOGGED_IN;
        // An Admin login needs every session on the slot to be read-write, which means the count
        // of all sessions must equal the read-write count.
        if (who == Login::Admin && mod.sessionCount(slot.id, false) != mod.sessionCount(slot.id, true))
            return CKR_SESSION_READ_ONLY_EXISTS;
        const std::string_view given(reinterpret_cast<const char*>(pin), pinLength);
        const CK_RV rv = mod.changeToken(slot, [&](TokenData& token, bool& modified) {
            PinState& state = who == Login::Admin ? token.admin : token.user;
            const CK_ULONG before = state.retriesLeft;
            const CK_RV result = state.verify(given);
            // A failed attempt lowers the counter, so it is reported as a change even though the
            // login fails.
            modified = state.retriesLeft != before;
            return result;
        });
        // Login state is set outside changeToken and only after success.
        if (rv == CKR_OK) slot.login = who;
        return rv;
    });
}

ZVST_EXPORT CK_RV C_Logout(CK_SESSION_HANDLE handle) {
    return withSession("C_Logout", handle, [&](Module&, Session&, Slot& slot) -> CK_RV {
        if (slot.login == Login::None) return CKR_USER_NOT_LOGGED_IN;
        slot.login = Login::None;
        return CKR_OK;
    });
}

ZVST_EXPORT CK_RV C_GenerateRandom(CK_SESSION_HANDLE handle, CK_BYTE_PTR data, CK_ULONG length) {
    return withSession("C_GenerateRandom", handle, [&](Module&, Session&, Slot&) -> CK_RV {
        if (!validBuffer(data, length)) return CKR_ARGUMENTS_BAD;
        while (length > 0) {
            // RAND_bytes takes an int length, so a large request is filled in chunks of at most
            // INT_MAX bytes.
            const int chunk = length > INT_MAX ? INT_MAX : static_cast<int>(length);
            if (RAND_bytes(data, chunk) != 1) return CKR_FUNCTION_FAILED;
            data += chunk;
            length -= static_cast<CK_ULONG>(chunk);
        }
        return CKR_OK;
    });
}

}  // extern "C"
