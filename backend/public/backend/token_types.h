// The description of one connected token that crosses the backend interface,
// with its two optional parts: hardware PIN policies and touch-button settings.
#pragma once

#include "backend/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Backend::Types {

struct PinPoliciesInfo {
    // One bit each; the two high bits of the byte carry nothing.
    struct Flags {
        std::uint8_t allowDefault : 1 = 1;
        std::uint8_t requireDigit : 1 = 0;
        std::uint8_t requireUpper : 1 = 0;
        std::uint8_t requireLower : 1 = 0;
        std::uint8_t requireSpecial : 1 = 0;
        std::uint8_t forbidRepeated : 1 = 0;

        bool operator==(const Flags&) const = default;
    };

    bool modifiable = true;
    std::uint8_t minPinLength = 0;
    std::uint8_t historyDepth = 0;
    Flags flags;

    bool operator==(const PinPoliciesInfo&) const = default;
};
static_assert(sizeof(PinPoliciesInfo) == 4);

struct TouchSettings {
    std::int32_t mode = 0;             // 0 or 1
    std::uint64_t rememberTime = 0;    // seconds one touch stays valid
    std::uint64_t waitTime = 0;        // seconds the token waits for a touch

    bool operator==(const TouchSettings&) const = default;
};

// Interface codes of Token::interfaces and Token::currentInterface.
enum InterfaceCode : std::int32_t {
    InterfaceUsb = 0,
    InterfaceBluetooth = 1,
    InterfaceUart = 2,
    InterfaceIso = 3,
    InterfaceNfc = 4,
    InterfaceNfc2 = 5,
    InterfaceSpi = 6,
    InterfaceUnknown = 7,
};

struct Token {
    using UserType = Backend::UserType;

    enum class AccessLevel : std::int32_t {
        NotLoggedIn = 0,
        User = 1,
        Admin = 2,
    };

    // A model id of the identification tables, or the model name newer tokens report.
    using Model = std::variant<std::int32_t, std::string>;

    std::int32_t tokenClass = 0;
    Model model = std::int32_t{0};
    std::string readerName;
    std::string manufacturer;
    std::string label;
    std::uint64_t serialNumber = 0;
    // Hardware major/minor, then firmware major/minor, one byte each from the top.
    std::uint32_t version = 0;
    std::uint64_t usedMemory = 0;
    std::uint64_t totalMemory = 0;
    // Who may change the User PIN: 1 the User, 2 the Admin, 3 both.
    std::uint64_t userPinChanger = 0;
    std::uint64_t userRetriesLeft = 0;
    std::uint64_t userRetriesMax = 0;
    bool userPinIsDefault = false;
    std::uint64_t adminRetriesLeft = 0;
    std::uint64_t adminRetriesMax = 0;
    bool adminPinIsDefault = false;
    std::vector<std::int32_t> interfaces;
    std::int32_t currentInterface = 0;
    bool pinPoliciesSupported = false;
    // Counts only together with pinExpirySupported.
    bool userPinExpired = false;
    bool pinExpirySupported = false;
    std::optional<PinPoliciesInfo> pinPolicies;
    std::uint8_t minUserPinLength = 0;
    std::uint8_t minAdminPinLength = 0;
    std::optional<TouchSettings> touchSettings;
    bool hasFlash = false;
};

}  // namespace Backend::Types
