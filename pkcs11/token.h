// The token in a slot, for one insertion: made when the slot reports a token,
// invalidated and dropped when it reports none. Handled through shared_ptr.
#pragma once

#include "pkcs11/function_list.h"
#include "pkcs11/session.h"
#include "pkcs11/vendor.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace zorvana::pkcs11 {

// The answer of the PIN-policy slot option, stored byte for byte by callers.
struct PinPolicyState {
    std::uint8_t changeRequired = 0;
    std::uint8_t supported = 0;
};
static_assert(sizeof(PinPolicyState) == 2);

class Token {
public:
    Token(FunctionList& functions, CK_SLOT_ID slot, const CK_SLOT_INFO& slotInfo);
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    CK_SLOT_ID getSlotId() const noexcept { return slot_; }
    const std::string& getReaderName() const noexcept { return readerName_; }
    FunctionList& getFunctions() const noexcept { return *functions_; }

    bool isValid() const noexcept { return valid_.load(); }
    void invalidate() noexcept { valid_.exchange(false); }

    // Read from the module once per Token; throws TokenNotPresentException
    // once the token is invalid, cached or not.
    const std::string& getSerialNumber();

    // Marks the token invalid when the module says it is gone.
    Session openSession(CK_FLAGS flags);

    CK_TOKEN_INFO getTokenInfo() const;
    vendor::TokenInfoExtended getTokenInfoExtended() const;
    // Formats the token with the given parameter record.
    void initTokenExtended(std::string_view pin, const vendor::InitRecord* record);
    PinPolicyState getPinPolicyState(CK_ULONG value);

private:
    FunctionList* functions_;
    CK_SLOT_ID slot_;
    std::string readerName_;
    std::atomic<bool> valid_{true};
    std::mutex serialMutex_;
    bool serialCached_ = false;
    std::string serialNumber_;
};

}  // namespace zorvana::pkcs11
