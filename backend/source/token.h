// The backend's live handle on one connected token: its one read-write
// session, its cached information, the PIN of its last login and the events
// it raises when either changes. Every operation runs under the object's own
// reader-writer lock, so one token sees one operation at a time.
#pragma once

#include "backend/factory_defaults.h"
#include "backend/format_params.h"
#include "backend/source/pin_record.h"
#include "backend/token_types.h"
#include "backend/types.h"
#include "pkcs11/session.h"
#include "pkcs11/token.h"

#include <p11-kit/pkcs11.h>

#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string_view>

namespace Backend {

// Session state to access level; BackendException(TokenError) for read-only
// and unknown states.
Types::Token::AccessLevel accessLevelOf(CK_STATE state);

class Token {
public:
    using AccessLevel = Types::Token::AccessLevel;

    // Opens the session and loads the information; a failure leaves nothing
    // open. The callables raise "information updated" and "login state
    // changed" for this token.
    Token(std::shared_ptr<zorvana::pkcs11::Token> token, std::weak_ptr<PinRecord> pinRecord,
          std::function<void()> onInfoUpdated, std::function<void()> onLoginStateChanged,
          FactoryDefaults factoryDefaults = {});
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    Types::Token getInfo();
    AccessLevel getAccessLevel() const;

    void login(std::string_view pin, UserType userType);
    void logout();
    // Sets the PIN of `target` as the user logged in now may.
    void changePin(std::string_view newPin, UserType target);
    void unblockUserPinEx();
    void setLabel(std::string_view label);

    std::optional<Types::PinPoliciesInfo> getPinPoliciesInfo() const;
    void setPinPolicies(const Types::PinPoliciesInfo& policies);
    void forceUserPinChange();

    std::optional<Types::TouchSettings> getTouchSettings() const;
    void setTouchSettings(const Types::TouchSettings& settings);

    void format(const FormatParams& params);
    // Loads the information afresh and reports what changed.
    void reload();

private:
    // The session, or BackendException(TokenNotPresent) when a failed format
    // could not reopen it.
    zorvana::pkcs11::Session& session() const;
    AccessLevel getAccessLevelInternal() const;

    void loginInternal(UserType userType, std::string_view pin);
    void resetRetryCounter(UserType userType);
    void storeCountersFrom(const zorvana::pkcs11::vendor::TokenInfoExtended& record);
    void notifyChanges();

    // Information loading; callers hold mutex_.
    void loadInfo();
    void refreshInfo();
    std::optional<Types::PinPoliciesInfo> readPinPolicy();
    std::optional<Types::TouchSettings> readTouchSettings();

    // Assigns a differing value and marks the information changed.
    template <typename T, typename U>
    void setIfChanged(T& field, U&& value) {
        if (field == value) return;
        field = std::forward<U>(value);
        infoChanged_ = true;
    }

    mutable std::shared_mutex mutex_;
    std::shared_ptr<zorvana::pkcs11::Token> token_;
    // Null only while a format has released it, or after a format whose
    // token went away.
    std::shared_ptr<zorvana::pkcs11::Session> session_;
    std::weak_ptr<PinRecord> pinRecord_;
    Types::Token info_;
    bool infoChanged_ = false;
    bool loginStateChanged_ = false;
    std::function<void()> onInfoUpdated_;
    std::function<void()> onLoginStateChanged_;
    FactoryDefaults factoryDefaults_;
};

}  // namespace Backend
