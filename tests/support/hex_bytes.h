// Bytes from hexadecimal text, for test vectors and fixtures. Text that is
// not an even run of hex digits throws, so a typo in a vector fails its test
// instead of turning into a wrong byte.
#pragma once

#include <boost/algorithm/hex.hpp>

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zv_support {

inline std::vector<std::uint8_t> fromHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    try {
        boost::algorithm::unhex(text.begin(), text.end(), std::back_inserter(bytes));
    } catch (const boost::algorithm::hex_decode_error&) {
        throw std::invalid_argument("not an even run of hex digits: \"" + std::string(text) + '"');
    }
    return bytes;
}

}  // namespace zv_support
