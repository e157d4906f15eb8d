// Helpers of the parser tests: fixture files, the openssl CLI, the computer's
// time zone and the status codes of BackendExceptions.
#pragma once
#include "tests/support/backend_test_support.h"
#include "tests/support/time_zone.h"

#include "backend/source/exceptions.h"
#include "backend/source/parser/import_data.h"
#include "backend/source/parser/ossl_handles.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <stdlib.h>
#include <time.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace parser_test {

namespace fs = std::filesystem;

inline fs::path dataFile(const std::string& name) {
    return fs::path(ZV_PARSER_DATA) / name;
}

inline std::string fileText(const fs::path& path) {
    return zv_support::readFile<std::string>(path);
}

inline Backend::X509Handle pemCertificate(const fs::path& path) {
    const std::string text = fileText(path);
    Backend::BioHandle bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    return Backend::X509Handle(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

inline Backend::Bytes derOf(const X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    Backend::Bytes bytes(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    return bytes;
}

// The DER certificate of a PEM fixture.
inline Backend::Bytes fixtureDer(const std::string& name) {
    const auto certificate = pemCertificate(dataFile(name));
    EXPECT_TRUE(certificate) << name;
    return certificate ? derOf(certificate.get()) : Backend::Bytes{};
}

// Standard output of a shell command (fixed text built by the tests only).
inline std::string run(const std::string& command) {
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 4096> buffer{};
    std::size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), count);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return output;
}

using zv_support::TimeZone;

// POSIX zone texts need no zone database: UTC, a zone with summer time and
// one with a half-hour offset.
inline constexpr const char* kZones[] = {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30"};

using zv_support::statusOf;

}  // namespace parser_test
