// What the object page tests share: the demo tokens with a few made ones,
// certificates made on the fly, and waiting for a page's loads.
#pragma once

#include "backend/types.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace Page {
class Certificates;
}

namespace object_pages_test {

// Serial numbers of the tokens the test set adds to the demo set.
inline constexpr std::uint64_t kMarkupKey = 0x3A5F00A1;  // certificates with odd names
inline constexpr std::uint64_t kCrowdedKey = 0x3A5F00A2; // many certificates

// A self-signed P-256 certificate as hex DER with these subject attributes
// ({"CN", "..."}, {"O", "..."}), valid from now for `days`.
std::string certificateHex(const std::vector<std::pair<std::string, std::string>>& subject, long serial, int days = 365);

// A token-file object holding a certificate.
nlohmann::json certificateObject(const std::string& hex, unsigned char id);

// Writes the demo set and the test's own tokens into the state folder.
void writeTokens(int crowdedCertificates);

// Runs the event loop until the page's loads are delivered.
bool waitForLoads(Page::Certificates& page);

} // namespace object_pages_test
