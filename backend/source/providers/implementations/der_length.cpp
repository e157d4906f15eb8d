/*
 * Encodes and decodes DER definite-form lengths. lengthOfLength sizes the field, appendLength
 * writes it, and readLength with lengthFieldSize read one back, so a caller can reserve exactly
 * tlvSize bytes before writing.
 */
#include "backend/source/providers/implementations/der_length.h"

#include "backend/source/exceptions.h"

namespace Backend {

std::size_t lengthOfLength(std::size_t length) {
    if (length < 0x80) return 1;
    std::size_t bytes = 0;
    // Counts the value's bytes: 300 (0x012C) takes two, so the field is 3 bytes; 127 stays a
    // single byte.
    for (; length != 0; length >>= 8) ++bytes;
    return 1 + bytes;
}

std::size_t tlvSize(std::size_t length) {
    return 1 + lengthOfLength(length) + length;
}

void appendLength(std::vector<std::uint8_t>& out, std::size_t length) {
    const std::size_t size = lengthOfLength(length);
    if (size == 1) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    out.push_back(static_cast<std::uint8_t>(0x80 | (size - 1)));
    // Most significant byte first, after 0x80 ORed with the byte count: 300 is written 0x82, 0x01,
    // 0x2C.
    for (std::size_t i = size - 1; i > 0; --i) out.push_back(static_cast<std::uint8_t>(length >> (8 * (i - 1))));
}

std::uint64_t readLength(std::span<const std::uint8_t> encoded) {
    if (encoded.empty()) throw BackendException(StatusCode::InternalError);
    const std::uint8_t first = encoded[0];
    if (first < 0x80) return first;
    const std::size_t count = first & 0x7f;
    // More than 8 length bytes cannot fit the 64-bit result.
    if (count > 8 || encoded.size() < 1 + count) throw BackendException(StatusCode::InternalError);
    std::uint64_t value = 0;
    for (std::size_t i = 1; i <= count; ++i) value = (value << 8) | encoded[i];
    return value;
}

std::size_t lengthFieldSize(std::uint8_t firstByte) {
    return firstByte < 0x80 ? 1 : 1 + (firstByte & 0x7f);
}

}  // namespace Backend
