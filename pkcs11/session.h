// One open PKCS#11 session on a token. Move-only; it closes itself when
// destroyed. Used by one thread at a time.
#pragma once

#include "pkcs11/attributes.h"
#include "pkcs11/function_list.h"
#include "pkcs11/object.h"

#include <string>
#include <string_view>
#include <vector>

namespace zorvana::pkcs11 {

enum class UserType : CK_USER_TYPE {
    So = CKU_SO,
    User = CKU_USER,
};

class Session {
public:
    // Always a serial session: CKF_SERIAL_SESSION is added to `flags`.
    Session(FunctionList& functions, CK_SLOT_ID slot, CK_FLAGS flags);
    Session(Session&& other) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session& operator=(Session&&) = delete;
    ~Session();

    void login(std::string_view pin, UserType userType);
    void logout();
    void getSessionInfo(CK_SESSION_INFO& info);
    CK_STATE getState();

    // Changes the PIN of the user logged in on this session.
    void setPin(std::string_view newPin);
    // Sets the User PIN; the Admin is logged in.
    void initPin(std::string_view pin);
    void destroyObject(CK_OBJECT_HANDLE object);

    void unblockUserPin();
    void setTokenLabel(std::string_view label);
    std::string getTokenLabel();
    void forceUserPinChange(CK_ULONG value);

    // An empty template matches every object the session can see.
    std::vector<Object> findObjects(const Attributes& searchTemplate);

    // For the calls callers make through the function list themselves
    // (creating objects); 0 once moved from.
    FunctionList& getFunctions() noexcept { return *functions_; }
    CK_SESSION_HANDLE getHandle() const noexcept { return handle_; }

private:
    FunctionList* functions_;
    CK_SESSION_HANDLE handle_ = 0;  // 0: moved from, nothing to close
};

}  // namespace zorvana::pkcs11
