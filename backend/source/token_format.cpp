// Formatting a token: checks the parameters, authorises with the Admin's PIN
// (or none, for a blocked Admin PIN), formats, opens a fresh session and logs
// the Admin in with the new PIN.
#include "backend/source/token.h"

#include "backend/source/exceptions.h"
#include "pkcs11/scope_guard.h"

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
namespace init = zorvana::pkcs11::vendor::init_record;

constexpr std::int32_t kClassWithShortPins = 2;
constexpr std::uint64_t kMaxMinPinLength = 31;
constexpr std::uint64_t kMinRetries = 3;
constexpr std::uint64_t kMaxRetries = 10;

void checkPinLengths(const FormatParams& params, std::int32_t tokenClass) {
    const std::uint64_t lowest = tokenClass == kClassWithShortPins ? 1 : 6;
    const auto fits = [&](std::uint64_t length) { return length >= lowest && length <= kMaxMinPinLength; };
    if (!fits(params.minAdminPinLength) || !fits(params.minUserPinLength))
        throw BackendException(StatusCode::PinLenRange);
}

void checkRetries(const FormatParams& params) {
    const auto fits = [](std::uint64_t retries) { return retries >= kMinRetries && retries <= kMaxRetries; };
    if (!fits(params.maxAdminRetries) || !fits(params.maxUserRetries))
        throw BackendException(StatusCode::RetriesCountIncorrect);
}

// Our policy codes (1 User, 2 Admin, 3 both) in the module's coding.
std::uint64_t moduleUserPinChanger(std::int32_t policy) {
    switch (policy) {
    case 1:
        return init::kChangerUser;
    case 2:
        return init::kChangerAdmin;
    case 3:
        return init::kChangerBoth;
    default:
        throw BackendException(StatusCode::IncorrectInputData);
    }
}

std::uint64_t addressOf(std::string_view text) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text.data()));
}

// Points into the given texts: they must outlive the format call.
p11::vendor::InitRecord makeInitRecord(const FormatParams& params, std::string_view adminPin,
                                       std::string_view userPin) {
    p11::vendor::InitRecord record{};
    record.size = init::kSize;
    record.withoutPin = params.useLoggedInAdminPin ? 0 : 1;
    record.adminPin = addressOf(adminPin);
    record.adminPinLength = adminPin.size();
    record.userPin = addressOf(userPin);
    record.userPinLength = userPin.size();
    record.userPinChanger = moduleUserPinChanger(params.userPinChangePolicy);
    record.minAdminPinLength = params.minAdminPinLength;
    record.minUserPinLength = params.minUserPinLength;
    record.maxAdminRetries = params.maxAdminRetries;
    record.maxUserRetries = params.maxUserRetries;
    record.label = addressOf(params.label);
    record.labelLength = params.label.size();
    record.reserved = 0;
    return record;
}

}  // namespace

void Token::format(const FormatParams& params) {
    std::unique_lock lock(mutex_);

    checkPinLengths(params, info_.tokenClass);
    checkRetries(params);
    const std::string_view adminPin = params.newAdminPin.value_or(factoryDefaults_.adminPin());
    const std::string_view userPin = params.newUserPin.value_or(factoryDefaults_.userPin());
    const p11::vendor::InitRecord record = makeInitRecord(params, adminPin, userPin);

    // The authorising PIN; the cached one is read under the record's lock,
    // held until the token has taken it.
    std::shared_ptr<PinRecord> pinRecord;
    std::shared_lock<std::shared_mutex> pinLock;
    std::string_view authorisingPin;
    if (params.useLoggedInAdminPin) {
        if (info_.adminRetriesLeft == 0) throw BackendException(StatusCode::PinLocked);
        pinRecord = pinRecord_.lock();
        if (!pinRecord) throw BackendException(StatusCode::NotLoggedIn);
        pinLock = std::shared_lock(pinRecord->mutex());
        if (!pinRecord->hasPin() || pinRecord->userType() != UserType::Admin)
            throw BackendException(StatusCode::NotLoggedIn);
        authorisingPin = pinRecord->pin();
    } else if (info_.adminRetriesLeft != 0) {
        throw BackendException(StatusCode::NotLoggedIn);
    }

    // The token is formatted with no session of ours open on it.
    const CK_STATE stateBefore = session().getState();
    session_.reset();

    ScopeGuard restore([this, stateBefore] {
        if (!session_) session_ = std::make_shared<p11::Session>(token_->openSession(CKF_RW_SESSION));
        if (session_->getState() != stateBefore) loginStateChanged_ = true;
        notifyChanges();
    });

    {
        const auto heldUntilFormatted = std::move(pinLock);
        token_->initTokenExtended(authorisingPin, &record);
    }

    session_ = std::make_shared<p11::Session>(token_->openSession(CKF_RW_SESSION));
    loginInternal(UserType::Admin, adminPin);
    refreshInfo();
}

}  // namespace Backend
