// What the format dialog asks of a token format. The texts are views: they
// must stay alive until the format returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Backend {

struct FormatParams {
    // Absent: the factory default PIN.
    std::optional<std::string_view> newUserPin;
    std::optional<std::string_view> newAdminPin;
    // Who may change the User PIN afterwards: 1 User, 2 Admin, 3 both.
    std::int32_t userPinChangePolicy = 3;
    std::uint64_t minAdminPinLength = 0;
    std::uint64_t minUserPinLength = 0;
    std::uint64_t maxAdminRetries = 0;  // 3 to 10
    std::uint64_t maxUserRetries = 0;   // 3 to 10
    std::string_view label;
    // true: authorised by the Admin logged in now; false: formatted without a
    // PIN, which the token accepts only while the Admin PIN is blocked.
    bool useLoggedInAdminPin = true;
};

}  // namespace Backend
