// Small helpers shared by the backend's test areas: reading fixture files,
// hex text and the status code a call throws.
#pragma once

#include "backend/source/exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace zv_support {

// The whole file as a byte container (std::string, std::vector<uint8_t>, ...).
template <typename Container>
Container readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.is_open()) << path;
    return Container(std::istreambuf_iterator<char>(in), {});
}

// Hexadecimal text of bytes, lower case unless asked otherwise.
template <typename ByteContainer>
std::string hex(const ByteContainer& bytes, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    }
    return text;
}

// The status code a call throws as BackendException; nothing when it throws
// none (another exception fails the test).
template <typename Call>
std::optional<int> statusOf(Call call) {
    try {
        call();
    } catch (const Backend::BackendException& e) {
        return e.code();
    }
    return std::nullopt;
}

}  // namespace zv_support
