// Byte strings and hex text shared by the tests of the GOST library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gost_test {

using Bytes = std::vector<uint8_t>;

// Pairs of hex digits to bytes; a trailing odd digit is ignored.
inline Bytes FromHex(const std::string &hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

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
