// PINs of a virtual token. PINs are never kept in the clear: each one is a
// salted PBKDF2 hash, compared in constant time.
#pragma once

#include "platform/softtoken/attributes.h"

#include <p11-kit/pkcs11.h>

#include <string_view>
#include <vector>

namespace zvst {

inline constexpr CK_ULONG kMaxPinLength = 32;

struct PinSecret {
    Bytes salt;
    Bytes hash;

    static PinSecret make(std::string_view pin);
    bool matches(std::string_view pin) const;
    bool empty() const { return hash.empty(); }
};

// One user's PIN (User or Admin) with its counters.
struct PinState {
    PinSecret current;
    PinSecret factoryDefault;
    bool changed = false;  // current differs from the factory default
    CK_ULONG retriesMax = 10;
    CK_ULONG retriesLeft = 10;
    CK_ULONG minLength = 6;
    std::vector<PinSecret> history;  // earlier PINs, newest first

    bool locked() const { return retriesLeft == 0; }

    // Checks a PIN against the current one and moves the counter:
    // CKR_OK (counter back to max), CKR_PIN_INCORRECT or CKR_PIN_LOCKED.
    CK_RV verify(std::string_view pin);

    // Replaces the PIN; the old one goes to the history (kept to `historyDepth`).
    void set(std::string_view pin, std::size_t historyDepth);

    bool inHistory(std::string_view pin, std::size_t historyDepth) const;
};

// The token's hardware PIN policy, read from its PIN-policy object.
struct PinPolicy {
    CK_ULONG minLength = 0;
    CK_ULONG historyDepth = 0;
    bool allowDefault = true;
    bool requireDigit = false;
    bool requireUpper = false;
    bool requireLower = false;
    bool requireSpecial = false;
    bool forbidRepeated = false;

    static PinPolicy fromAttributes(const AttrMap& attrs);
};

// Checks a new User PIN against the policy: CKR_OK or the maker's
// inappropriate-PIN code. History is checked separately.
CK_RV checkAgainstPolicy(std::string_view pin, const PinPolicy& policy, const PinState& state);

}  // namespace zvst
