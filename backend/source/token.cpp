/*
 * Converts the backend's user types and session states to their PKCS#11 counterparts, opens the
 * token's read-write session, and carries out login and logout. Each public call takes the
 * object's lock and changes info_ only through setIfChanged, so infoChanged_ marks real
 * differences; loginStateChanged_ is set when the session's login changes. A ScopeGuard then runs
 * notifyChanges while the lock is still held, so events fire even when the call throws. A
 * successful login stores the PIN in the shared PinRecord under that record's own lock, and logout
 * clears it.
 */
#include "backend/source/token.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "pkcs11/exceptions.h"
#include "pkcs11/scope_guard.h"

#include <mutex>
#include <utility>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
namespace info_offset = zorvana::pkcs11::vendor::token_info;

// User maps to the PKCS#11 user and Admin to the security officer; a value outside the two
// enumerators falls out of the switch and ends in InternalError.
p11::UserType GetPkcsUserType(UserType userType) {
    switch (userType) {
    case UserType::User:
        return p11::UserType::User;
    case UserType::Admin:
        return p11::UserType::So;
    }
    log("Can't convert UserType to pkcs11::UserType. Frontend mistake. Bad frontend.");
    throw BackendException(StatusCode::InternalError);
}

}  // namespace

// Only read-write states have a level, since every session opened here uses CKF_RW_SESSION;
// read-only states and anything else raise TokenError.
Types::Token::AccessLevel accessLevelOf(CK_STATE state) {
    switch (state) {
    case CKS_RW_PUBLIC_SESSION:
        return Types::Token::AccessLevel::NotLoggedIn;
    case CKS_RW_USER_FUNCTIONS:
        return Types::Token::AccessLevel::User;
    case CKS_RW_SO_FUNCTIONS:
        return Types::Token::AccessLevel::Admin;
    case CKS_RO_PUBLIC_SESSION:
    case CKS_RO_USER_FUNCTIONS:
        log("RO access level not supported");
        throw BackendException(StatusCode::TokenError);
    default:
        log("Unknown access level");
        throw BackendException(StatusCode::TokenError);
    }
}

Token::Token(std::shared_ptr<p11::Token> token, std::weak_ptr<PinRecord> pinRecord,
             std::function<void()> onInfoUpdated, std::function<void()> onLoginStateChanged,
             FactoryDefaults factoryDefaults)
    : token_(std::move(token)),
      pinRecord_(std::move(pinRecord)),
      onInfoUpdated_(std::move(onInfoUpdated)),
      onLoginStateChanged_(std::move(onLoginStateChanged)),
      factoryDefaults_(std::move(factoryDefaults)) {
    // A failure to open the session throws out of the constructor, so no Token exists without a
    // session.
    session_ = std::make_shared<p11::Session>(token_->openSession(CKF_RW_SESSION));
    // Nobody else sees the object yet: no lock. The load leaves infoChanged_
    // set, so the first notification announces the information.
    loadInfo();
}

p11::Session& Token::session() const {
    if (!session_) throw BackendException(StatusCode::TokenNotPresent);
    return *session_;
}

// Returns a copy, so callers never see info_ change under them.
Types::Token Token::getInfo() {
    std::unique_lock lock(mutex_);
    return info_;
}

Token::AccessLevel Token::getAccessLevel() const {
    std::shared_lock lock(mutex_);
    return getAccessLevelInternal();
}

Token::AccessLevel Token::getAccessLevelInternal() const {
    return accessLevelOf(session().getState());
}

// Each flag is cleared before its callback runs, so a callback that throws does not leave that
// event pending; both run under the caller's lock.
void Token::notifyChanges() {
    if (infoChanged_) {
        infoChanged_ = false;
        onInfoUpdated_();
    }
    if (loginStateChanged_) {
        loginStateChanged_ = false;
        onLoginStateChanged_();
    }
}

// Sets the cached remaining attempts back to the maximum, e.g. userRetriesLeft 2 with
// userRetriesMax 10 becomes 10.
void Token::resetRetryCounter(UserType userType) {
    switch (userType) {
    case UserType::User:
        setIfChanged(info_.userRetriesLeft, info_.userRetriesMax);
        break;
    case UserType::Admin:
        setIfChanged(info_.adminRetriesLeft, info_.adminRetriesMax);
        break;
    }
}

// A PIN counts as default while its changed bit is clear in the flags word.
void Token::storeCountersFrom(const p11::vendor::TokenInfoExtended& record) {
    const std::uint64_t flags = record.at(info_offset::kFlags);
    setIfChanged(info_.userRetriesLeft, record.at(info_offset::kUserRetriesLeft));
    setIfChanged(info_.userRetriesMax, record.at(info_offset::kUserRetriesMax));
    setIfChanged(info_.userPinIsDefault, (flags & info_offset::kFlagUserPinChanged) == 0);
    setIfChanged(info_.adminRetriesLeft, record.at(info_offset::kAdminRetriesLeft));
    setIfChanged(info_.adminRetriesMax, record.at(info_offset::kAdminRetriesMax));
    setIfChanged(info_.adminPinIsDefault, (flags & info_offset::kFlagAdminPinChanged) == 0);
}

void Token::loginInternal(UserType userType, std::string_view pin) {
    // Locked before the login, so a PIN is stored only in a record that still exists; a record
    // already removed just skips storing.
    const std::shared_ptr<PinRecord> record = pinRecord_.lock();
    const p11::UserType pkcsUserType = GetPkcsUserType(userType);
    try {
        session().login(pin, pkcsUserType);
    } catch (const p11::PinIncorrectException&) {
        // The token counted the attempt: show the counters it now reports.
        const p11::vendor::TokenInfoExtended extended = token_->getTokenInfoExtended();
        setIfChanged(info_.adminRetriesLeft, extended.at(info_offset::kAdminRetriesLeft));
        setIfChanged(info_.userRetriesLeft, extended.at(info_offset::kUserRetriesLeft));
        throw;
    } catch (const p11::PinLockedException&) {
        // A locked PIN has no attempts left, so the counter is set to 0 without asking the token.
        if (userType == UserType::Admin)
            setIfChanged(info_.adminRetriesLeft, std::uint64_t{0});
        else
            setIfChanged(info_.userRetriesLeft, std::uint64_t{0});
        throw;
    }
    // Reached only after a successful login; the PIN is recorded under the record's own lock,
    // taken while this object's lock is held.
    loginStateChanged_ = true;
    if (record) {
        std::unique_lock recordLock(record->mutex());
        record->setPin(userType, pin);
    }
    resetRetryCounter(userType);
}

void Token::login(std::string_view pin, UserType userType) {
    std::unique_lock lock(mutex_);
    // A failed login still reports the counter it changed.
    ScopeGuard notify([this] { notifyChanges(); });
    loginInternal(userType, pin);
}

void Token::logout() {
    std::unique_lock lock(mutex_);
    ScopeGuard notify([this] { notifyChanges(); });
    // If the session logout throws, loginStateChanged_ stays unset and the recorded PIN is kept;
    // the guard still reports any pending changes.
    session().logout();
    loginStateChanged_ = true;
    if (const std::shared_ptr<PinRecord> record = pinRecord_.lock()) {
        std::unique_lock recordLock(record->mutex());
        record->clear();
    }
}

}  // namespace Backend
