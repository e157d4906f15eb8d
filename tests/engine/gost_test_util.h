// Byte strings and hex text shared by the tests of the GOST library.
#pragma once

#include "tests/support/hex_bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gost_test {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(std::string_view hex) { return zv_support::fromHex(hex); }

// Lower-case hex of the bytes.
inline std::string ToHex(const uint8_t *data, size_t len)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < len; i++) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

inline std::string ToHex(const Bytes &b) { return ToHex(b.data(), b.size()); }

}  // namespace gost_test
