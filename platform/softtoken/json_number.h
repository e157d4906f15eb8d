// Whole numbers read from token files. The JSON library converts any number
// to any arithmetic type without a range check, so a token file could bring
// a fraction, a negative count or a value too large for its field.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zvst {

// The value as T; std::invalid_argument for anything but a whole number in T's range.
template <typename T>
T jsonNumber(const nlohmann::json& json) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (std::in_range<T>(value)) return static_cast<T>(value);
    } else if (json.is_number_integer()) {
        const auto value = json.get<std::int64_t>();
        if (std::in_range<T>(value)) return static_cast<T>(value);
    }
    throw std::invalid_argument("not a whole number of the field's range: " + json.dump());
}

// The member `key` of an object as T, or the fallback when it is absent.
template <typename T>
T jsonNumberOr(const nlohmann::json& object, const char* key, T fallback) {
    const auto member = object.find(key);
    return member == object.end() ? fallback : jsonNumber<T>(*member);
}

}  // namespace zvst
