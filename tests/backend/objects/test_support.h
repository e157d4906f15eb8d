// Helpers shared by the object-layer tests: fixture files, hex text, status
// codes of thrown BackendExceptions and the openssl asn1parse reading.
#pragma once

#include "backend/source/exceptions.h"
#include "backend/source/parser/import_data.h"
#include "tests/support/backend_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace objects_test {

namespace fs = std::filesystem;

// Password of the .p12 fixture files read by Material.
inline constexpr char kPassword[] = "objects-test";

inline fs::path dataFile(const std::string& name) {
    return fs::path(ZV_OBJECTS_DATA) / name;
}

// Reads the whole file as bytes through the shared test support.
inline Backend::Bytes fileBytes(const fs::path& path) {
    return zv_support::readFile<Backend::Bytes>(path);
}

inline Backend::Bytes dataBytes(const std::string& name) {
    return fileBytes(dataFile(name));
}

using zv_support::hex;

using zv_support::statusOf;

// One line of `openssl asn1parse`.
struct Asn1Item {
    // Byte offset of the item's header in the DER input, followed by the header length and content
    // length from the hl= and l= fields.
    std::size_t offset = 0;
    int depth = 0;
    std::size_t headerLength = 0;
    std::size_t length = 0;
    std::string tag;    // "INTEGER", "OCTET STRING", "OBJECT", ...
    std::string value;  // the text after the tag's colon, "[HEX DUMP]:" dropped
};

inline std::vector<Asn1Item> asn1parse(const fs::path& der) {
    // Stderr is merged into the captured text, so the failure message on a non-zero exit shows
    // what openssl printed.
    const std::string command = "openssl asn1parse -inform DER -in '" + der.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // Without a pipe the status counts as -1, so the check fails and parsing gets no output.
    EXPECT_EQ(pipe != nullptr ? ::pclose(pipe) : -1, 0) << output;

    // Matches lines like "0:d=0 hl=4 l= 290 cons: SEQUENCE", with an optional value after a second
    // colon. Lines that do not match, such as error text, are skipped.
    static const std::regex line(R"(^\s*(\d+):d=(\d+)\s+hl=(\d+)\s+l=\s*(\d+)\s+(?:prim|cons):\s*([^:]*?)\s*(?::(.*))?$)");
    std::vector<Asn1Item> items;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::smatch match;
        const std::string text = output.substr(start, end - start);
        if (std::regex_match(text, match, line)) {
            Asn1Item item{std::stoul(match[1]), std::stoi(match[2]), std::stoul(match[3]), std::stoul(match[4]),
                          match[5], match[6]};
            // For "OCTET STRING [HEX DUMP]" with padding, erasing from the marker and then the
            // trailing spaces leaves "OCTET STRING".
            if (const auto dump = item.tag.find("[HEX DUMP]"); dump != std::string::npos) {
                item.tag.erase(dump);
                item.tag.erase(item.tag.find_last_not_of(' ') + 1);
            }
            items.push_back(item);
        }
        start = end + 1;
    }
    return items;
}

inline std::vector<Asn1Item> asn1parse(const Backend::Bytes& der) {
    char pattern[] = "/tmp/zv-objects-asn1.XXXXXX";
    // The file is created and closed at once; only its unique name is needed for the write and the
    // openssl run.
    const int fd = ::mkstemp(pattern);
    EXPECT_GE(fd, 0);
    ::close(fd);
    std::ofstream(pattern, std::ios::binary).write(reinterpret_cast<const char*>(der.data()), der.size());
    auto items = asn1parse(fs::path(pattern));
    fs::remove(pattern);
    return items;
}

// The contents of the subjectPublicKey BIT STRING of a DER
// SubjectPublicKeyInfo, cut out where asn1parse says it lies.
inline Backend::Bytes subjectPublicKeyBits(const std::string& spkiFile) {
    // Takes the bytes and the parse from the same file, so the offsets asn1parse reports index
    // straight into der.
    const Backend::Bytes der = dataBytes(spkiFile);
    for (const Asn1Item& item : asn1parse(dataFile(spkiFile))) {
        // Depth 1 is directly inside the outer SubjectPublicKeyInfo SEQUENCE, where the
        // subjectPublicKey BIT STRING is.
        if (item.depth == 1 && item.tag == "BIT STRING") {
            // One leading byte counts the unused bits.
            const std::size_t begin = item.offset + item.headerLength + 1;
            // Example: offset 19, hl 2 and l 66 give begin 22 and end 87, which is 65 bytes
            // without the unused-bits byte.
            return Backend::Bytes(der.begin() + begin, der.begin() + item.offset + item.headerLength + item.length);
        }
    }
    // A missing BIT STRING fails the test but still returns empty bytes, so the caller carries on.
    ADD_FAILURE() << "no BIT STRING in " << spkiFile;
    return {};
}

}  // namespace objects_test
