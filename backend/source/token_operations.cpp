// PIN changes, unblocking, label, hardware PIN policies and touch settings.
#include "backend/source/token.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "backend/source/utils/token_utils.h"

#include <mutex>

namespace Backend {
namespace {

namespace p11 = zorvana::pkcs11;
using p11::AttributeOf;
using p11::AttributeType;

// The one hardware-feature object of a type; BackendException(TokenError) otherwise.
p11::Object findSingleFeature(p11::Session& session, p11::HwFeatureType type) {
    std::vector<p11::Object> found = TokenUtils::findHwFeatures(session, type);
    // Finding no object and finding several both throw, so a caller never has to choose among
    // duplicates; the single match is returned by value.
    if (found.size() != 1) throw BackendException(StatusCode::TokenError);
    return found.front();
}

}  // namespace

void Token::changePin(std::string_view newPin, UserType target) {
    std::unique_lock lock(mutex_);
    // The PIN record is held weakly: once it has expired, remember does nothing, and the new PIN
    // still goes to the token.
    const std::shared_ptr<PinRecord> record = pinRecord_.lock();
    const auto remember = [&](UserType owner) {
        if (!record) return;
        // The record's own mutex is taken while this token's mutex is held, so the cached PIN and
        // the token state change under the same outer lock.
        std::unique_lock recordLock(record->mutex());
        record->setPin(owner, newPin);
    };

    // The access level picks the call. A User may change only the User PIN, through setPin. An
    // Admin changes the Admin PIN through setPin and the User PIN through initPin. NotLoggedIn
    // throws before any call reaches the token.
    switch (getAccessLevelInternal()) {
    case AccessLevel::User:
        if (target == UserType::Admin) {
            log("Access violation");
            throw BackendException(StatusCode::AccessViolation);
        }
        session().setPin(newPin);
        // Reached only when setPin returns; if it throws, the cached PIN keeps its old value and
        // no counter is reset.
        remember(UserType::User);
        break;
    case AccessLevel::Admin:
        if (target == UserType::Admin) {
            session().setPin(newPin);
            remember(UserType::Admin);
        } else {
            // The Admin sets the User PIN; the cached PIN stays the Admin's.
            session().initPin(newPin);
        }
        break;
    case AccessLevel::NotLoggedIn:
        log("User not logged in");
        throw BackendException(StatusCode::NotLoggedIn);
    }

    // The counter reset follows the target, not the caller: an Admin setting the User PIN resets
    // the User counter.
    resetRetryCounter(target);
    // Only a new User PIN settles a pending User PIN change; the Admin's own
    // does not, and the token keeps asking for it.
    if (info_.pinExpirySupported && target != UserType::Admin) setIfChanged(info_.userPinExpired, false);
    // The counters are read back from the token after the change, rather than derived here.
    storeCountersFrom(token_->getTokenInfoExtended());
    notifyChanges();
}

void Token::unblockUserPinEx() {
    std::unique_lock lock(mutex_);
    // The session state itself must be read-write SO functions; an Admin access level alone is not
    // enough.
    if (session().getState() != CKS_RW_SO_FUNCTIONS) {
        log("SO RW access level required");
        throw BackendException(StatusCode::AccessViolation);
    }
    session().unblockUserPin();
    resetRetryCounter(UserType::User);
    notifyChanges();
}

void Token::setLabel(std::string_view label) {
    std::unique_lock lock(mutex_);
    session().setTokenLabel(label);
    // The cached label changes only after setTokenLabel returns, so a failed call leaves it as it
    // was.
    info_.label = label;
    infoChanged_ = true;
    notifyChanges();
}

void Token::forceUserPinChange() {
    std::unique_lock lock(mutex_);
    // The support check comes before any token call, so an unsupported token is left untouched.
    if (!info_.pinExpirySupported) throw BackendException(StatusCode::HwPinPolicyNotSupported);
    session().forceUserPinChange(1);
    infoChanged_ = true;
    info_.userPinExpired = true;
    info_.pinExpirySupported = true;
    notifyChanges();
}

std::optional<Types::PinPoliciesInfo> Token::getPinPoliciesInfo() const {
    std::shared_lock lock(mutex_);
    return info_.pinPolicies;
}

void Token::setPinPolicies(const Types::PinPoliciesInfo& policies) {
    std::unique_lock lock(mutex_);
    if (!info_.pinPoliciesSupported) throw BackendException(StatusCode::HwPinPolicyNotSupported);
    const p11::Object feature = findSingleFeature(session(), p11::HwFeatureType::VendorPinPolicyFeature);
    const auto& flags = policies.flags;
    feature.setAttributes(p11::Attributes(
        AttributeOf<AttributeType::Modifiable>(policies.modifiable),
        AttributeOf<AttributeType::VendorPinMinLength>(policies.minPinLength),
        AttributeOf<AttributeType::VendorPinHistoryDepth>(policies.historyDepth),
        AttributeOf<AttributeType::VendorPinAllowDefault>(flags.allowDefault != 0),
        AttributeOf<AttributeType::VendorPinRequireDigit>(flags.requireDigit != 0),
        AttributeOf<AttributeType::VendorPinRequireUpper>(flags.requireUpper != 0),
        AttributeOf<AttributeType::VendorPinRequireLower>(flags.requireLower != 0),
        AttributeOf<AttributeType::VendorPinRequireSpecial>(flags.requireSpecial != 0),
        AttributeOf<AttributeType::VendorPinForbidRepeated>(flags.forbidRepeated != 0)));
    // The cached policies are replaced only after setAttributes succeeds; the flags were written
    // as booleans, each nonzero flag counting as true.
    info_.pinPolicies = policies;
    infoChanged_ = true;
    notifyChanges();
}

std::optional<Types::TouchSettings> Token::getTouchSettings() const {
    std::shared_lock lock(mutex_);
    return info_.touchSettings;
}

void Token::setTouchSettings(const Types::TouchSettings& settings) {
    std::unique_lock lock(mutex_);
    const p11::Object feature = findSingleFeature(session(), p11::HwFeatureType::VendorTouchFeature);
    const auto mode = static_cast<CK_ULONG>(static_cast<std::int64_t>(settings.mode));
    feature.setAttributes(p11::Attributes(AttributeOf<AttributeType::VendorTouchSetting1>(mode),
                                          AttributeOf<AttributeType::VendorTouchSetting2>(settings.rememberTime),
                                          AttributeOf<AttributeType::VendorTouchSetting3>(settings.waitTime)));
    // As with the PIN policies, the cache follows the token only after the attributes were
    // written.
    info_.touchSettings = settings;
    infoChanged_ = true;
    notifyChanges();
}

}  // namespace Backend
