// DER definite-form lengths, for the few structures the CryptoPro provider
// writes by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Backend {

// Bytes the encoding of `length` takes: 1 below 128, else 1 plus the bytes
// of the value.
std::size_t lengthOfLength(std::size_t length);
// Size of a whole tag-length-value with `length` content bytes.
std::size_t tlvSize(std::size_t length);
void appendLength(std::vector<std::uint8_t>& out, std::size_t length);

// The value of the length encoded at the start of `encoded`; the indefinite
// form reads as 0. BackendException(InternalError) for a length of more than
// 8 bytes or one that runs past `encoded`.
std::uint64_t readLength(std::span<const std::uint8_t> encoded);
// 1 for the short form, 1 + the count of length bytes for the long form.
std::size_t lengthFieldSize(std::uint8_t firstByte);

}  // namespace Backend
