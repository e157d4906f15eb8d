/*
 * Wraps one inserted token over the module's function list: standard token information, sessions
 * through Session, and the vendor entries for extended information, formatting and the PIN-policy
 * option. An atomic flag marks the token invalid. The flag is cleared by the slot, or here when
 * opening a session reports the token gone. The serial number is fetched once under its own mutex
 * and then served from the cache.
 */
#include "pkcs11/token.h"

#include "pkcs11/text_bytes.h"

namespace zorvana::pkcs11 {
namespace {

// Fixed-width PKCS#11 text fields are padded with spaces; only those go.
template <std::size_t N>
std::string trimPadding(const CK_UTF8CHAR (&field)[N]) {
    std::string text(reinterpret_cast<const char*>(field), N);
    const std::size_t end = text.find_last_not_of(' ');
    // An all-space field makes find_last_not_of return npos, which gives an empty string; "AB  "
    // with N = 4 gives end 1 and size 2.
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

}  // namespace

Token::Token(FunctionList& functions, CK_SLOT_ID slot, const CK_SLOT_INFO& slotInfo)
    : functions_(&functions), slot_(slot), readerName_(trimPadding(slotInfo.slotDescription)) {}

const std::string& Token::getSerialNumber() {
    if (!valid_.load()) throw TokenNotPresentException();
    std::lock_guard lock(serialMutex_);
    // The mutex makes concurrent first callers query the module only once, and serialNumber_ is
    // not written again, so the returned reference stays usable for the Token's lifetime.
    if (!serialCached_) {
        CK_TOKEN_INFO info{};
        functions_->C_GetTokenInfo(slot_, &info);
        serialNumber_ = trimPadding(info.serialNumber);
        serialCached_ = true;
    }
    return serialNumber_;
}

Session Token::openSession(CK_FLAGS flags) {
    if (!valid_.load()) throw TokenNotPresentException();
    try {
        return Session(*functions_, slot_, flags);
    } catch (const TokenNotPresentException& e) {
        // Later calls on this Token then fail at the valid_ check without reaching the module.
        valid_.exchange(false);
        throw TokenNotPresentException(e.code());
    }
}

CK_TOKEN_INFO Token::getTokenInfo() const {
    CK_TOKEN_INFO info{};
    functions_->C_GetTokenInfo(slot_, &info);
    return info;
}

vendor::TokenInfoExtended Token::getTokenInfoExtended() const {
    vendor::TokenInfoExtended info{};
    // The record carries its own size, 256, in its first field before the module fills the rest.
    info.at(vendor::token_info::kSizeField) = vendor::token_info::kSize;
    functions_->vendorGetTokenInfoExtended(slot_, &info);
    return info;
}

void Token::initTokenExtended(std::string_view pin, const vendor::InitRecord* record) {
    functions_->vendorInitToken(slot_, detail::utf8Bytes(pin), pin.size(), const_cast<vendor::InitRecord*>(record));
}

PinPolicyState Token::getPinPolicyState(CK_ULONG value) {
    try {
        functions_->vendorSlotOption(slot_, vendor::kSlotOptionPinPolicyState, &value);
        return PinPolicyState{.changeRequired = 0, .supported = 1};
    } catch (const PinExpiredException&) {
        return PinPolicyState{.changeRequired = 1, .supported = 1};
    } catch (const FunctionNotSupportedException&) {
        return PinPolicyState{.changeRequired = 0, .supported = 0};
    } catch (...) {
        // Callers tell "no answer" apart from a refused PIN by this one code.
        throw UserTypeInvalidException();
    }
}

}  // namespace zorvana::pkcs11
