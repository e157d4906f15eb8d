// The factory default PINs a format sets when the user gives none: one
// 16-character text, the Admin PIN's eight characters first. A setting, so
// the values live in one place and tests can choose their own; never logged
// or shown.
#pragma once

#include "backend/pin_text.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace Backend {

class FactoryDefaults {
public:
    static constexpr std::size_t kPinLength = 8;

    FactoryDefaults() : FactoryDefaults("5926041730719602") {}

    // std::invalid_argument unless `pins` holds exactly two 8-character PINs.
    explicit FactoryDefaults(std::string_view pins) : pins_(pins) {
        if (pins_.size() != 2 * kPinLength) throw std::invalid_argument("factory default PINs must be 16 characters");
    }

    std::string_view adminPin() const noexcept { return std::string_view(pins_).substr(0, kPinLength); }
    std::string_view userPin() const noexcept { return std::string_view(pins_).substr(kPinLength, kPinLength); }

private:
    PinText pins_;  // wiped when released, like any cached PIN
};

}  // namespace Backend
