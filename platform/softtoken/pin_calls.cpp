// Setting PINs: C_SetPIN for the logged-in user (or with the old PIN) and
// C_InitPIN for the Admin setting the User PIN.
#include "platform/softtoken/api.h"

#include "pkcs11/vendor.h"

#include <string_view>

using namespace zvst;
namespace v = zorvana::pkcs11::vendor;

namespace {

// userPinChanger is a bit mask with one bit per role, so both roles, one role or neither may
// change the User PIN.
bool userMayChange(const TokenData& token) { return (token.userPinChanger & v::init_record::kChangerUser) != 0; }
bool adminMayChange(const TokenData& token) { return (token.userPinChanger & v::init_record::kChangerAdmin) != 0; }

// Length, the token's PIN policy (User PIN only) and its history, then the change.
CK_RV applyNewPin(TokenData& token, Login who, std::string_view pin, bool& modified) {
    // Example: with minLength 6, a 5-character PIN gives CKR_PIN_LEN_RANGE before any policy
    // check.
    PinState& state = who == Login::Admin ? token.admin : token.user;
    if (pin.size() < state.minLength || pin.size() > kMaxPinLength) return CKR_PIN_LEN_RANGE;
    std::size_t historyDepth = 0;
    // Policy and history apply only to the User PIN, and only when the token has a PIN-policy
    // object; otherwise historyDepth stays 0 and set keeps no history.
    if (who == Login::User) {
        if (const StoredObject* object = token.findHwFeature(v::CKH_VENDOR_PIN_POLICY)) {
            const PinPolicy policy = PinPolicy::fromAttributes(object->attrs);
            if (const CK_RV rv = checkAgainstPolicy(pin, policy, state); rv != CKR_OK) return rv;
            historyDepth = policy.historyDepth;
            if (state.inHistory(pin, historyDepth)) return v::CKR_VENDOR_PIN_IN_HISTORY;
        }
        // Any accepted User PIN change clears the pending-change flag, whether the User or the
        // Admin made it.
        token.userPinChangePending = false;
    }
    state.set(pin, historyDepth);
    modified = true;
    return CKR_OK;
}

// The PIN is taken as raw bytes of the given length, with no terminator and no UTF-8 check.
std::string_view text(CK_UTF8CHAR_PTR data, CK_ULONG length) {
    return {reinterpret_cast<const char*>(data), length};
}

}  // namespace

extern "C" {

ZVST_EXPORT CK_RV C_InitPIN(CK_SESSION_HANDLE handle, CK_UTF8CHAR_PTR pin, CK_ULONG pinLength) {
    return withSession("C_InitPIN", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        if (!validBuffer(pin, pinLength)) return CKR_ARGUMENTS_BAD;
        if (!session.readWrite) return CKR_SESSION_READ_ONLY;
        if (slot.login != Login::Admin) return CKR_USER_NOT_LOGGED_IN;
        return mod.changeToken(slot, [&](TokenData& token, bool& modified) -> CK_RV {
            // The Admin may set the User PIN only when the changer bits of this token allow it.
            if (!adminMayChange(token)) return CKR_ACTION_PROHIBITED;
            return applyNewPin(token, Login::User, text(pin, pinLength), modified);
        });
    });
}

ZVST_EXPORT CK_RV C_SetPIN(CK_SESSION_HANDLE handle, CK_UTF8CHAR_PTR oldPin, CK_ULONG oldLength, CK_UTF8CHAR_PTR newPin,
                           CK_ULONG newLength) {
    return withSession("C_SetPIN", handle, [&](Module& mod, Session& session, Slot& slot) -> CK_RV {
        if (!validBuffer(oldPin, oldLength) || !validBuffer(newPin, newLength)) return CKR_ARGUMENTS_BAD;
        if (!session.readWrite) return CKR_SESSION_READ_ONLY;
        // An empty old PIN changes the PIN of whoever is logged in.
        const bool oldGiven = oldLength != 0;
        // When an old PIN is given, no login is needed and a caller who is not the Admin targets
        // the User PIN.
        if (!oldGiven && slot.login == Login::None) return CKR_USER_NOT_LOGGED_IN;
        // Anyone other than a logged-in Admin targets the User PIN.
        const Login target = slot.login == Login::Admin ? Login::Admin : Login::User;
        return mod.changeToken(slot, [&](TokenData& token, bool& modified) -> CK_RV {
            if (target == Login::User && !userMayChange(token)) return CKR_ACTION_PROHIBITED;
            if (oldGiven) {
                PinState& state = target == Login::Admin ? token.admin : token.user;
                const CK_ULONG before = state.retriesLeft;
                const CK_RV rv = state.verify(text(oldPin, oldLength));
                // A wrong old PIN still lowers the retry counter, so modified reports the counter
                // change even when the error is returned.
                modified = state.retriesLeft != before;
                if (rv != CKR_OK) return rv;
            }
            return applyNewPin(token, target, text(newPin, newLength), modified);
        });
    });
}

}  // extern "C"
