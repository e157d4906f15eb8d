// Container names the CSP enumerates, kept when they belong to the token
// with the given serial, and the name rules applied to each kept one.
//
// Input: 8 bytes of serial (big-endian), then the names, each ended by a
// zero byte as the CSP ends them.
#include "backend/source/providers/implementations/cryptopro_provider.h"
#include "fuzz/support/fuzz_input.h"

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zv_fuzz::InputReader input(data, size);
    std::uint64_t serial = 0;
    for (int i = 0; i < 8; ++i) serial = serial << 8 | input.byte();

    std::vector<std::string> names(1);
    for (const std::uint8_t c : input.rest()) {
        if (c == 0)
            names.emplace_back();
        else
            names.back().push_back(static_cast<char>(c));
    }

    const std::vector<std::string> kept = Backend::tokenContainerNames(names, serial);
    // The filter means what the pattern the CSP is given means; the
    // standard library's engine serves as the yardstick on short names.
    const std::regex pattern(Backend::containerNamePattern(serial), std::regex::ECMAScript);
    for (const std::string& name : names)
        if (name.size() <= 512 && std::regex_match(name, pattern) != Backend::containerNameBelongsTo(name, serial))
            std::abort();
    if (kept.size() > names.size()) std::abort();
    // Every kept name was given, in the same order.
    auto next = names.begin();
    for (const std::string& name : kept) {
        while (next != names.end() && *next != name) ++next;
        if (next == names.end()) std::abort();
        ++next;
    }
    return 0;
}
