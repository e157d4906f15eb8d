// The requirements a new User PIN must meet, each with its check, from the
// token's PIN policies and its own minimal User PIN length.
#pragma once

#include "backend/token_types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace PinRules {

using Rules = std::map<QString, std::function<bool(const QString&)>>;

// With policies: the larger minimal length (when above 0) and one rule per
// policy flag; without: only the token's minimal length, even when it is 0.
Rules userPinRules(const std::optional<Backend::Types::PinPoliciesInfo>& policies, std::uint8_t tokenMinLength);

}  // namespace PinRules
