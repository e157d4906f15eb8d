// Whether a card holds files of the kind the CryptoPro CSP keeps its
// containers in, found over PC/SC without the CSP: two fixed directories are
// selected and listed, and their file ids are matched against a mask.
#pragma once

#include "backend/source/providers/implementations/scard_card.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Backend {

struct ContainerFileRule {
    std::vector<std::uint16_t> path;  // from the MF
    std::uint16_t fileIdMask = 0;
    std::uint16_t fileIdValue = 0;
};

const std::vector<ContainerFileRule>& containerFileRules();
bool fileIdMatches(const ContainerFileRule& rule, std::uint16_t fileId);

// SELECT by path from the MF (00 A4 08 04); the status of the exchange.
LONG selectFileByPath(SCardCard& card, std::span<const std::uint16_t> path);

struct FcpEntry {
    std::uint16_t fileId = 0;
    bool directory = false;
};
// The file id and kind an FCP template (tag 62) names; nothing for an answer
// that is no FCP or names no file id.
std::optional<FcpEntry> parseFcp(std::span<const std::uint8_t> answer);

// The file ids of the selected directory in the card's order. Any failure
// ends the listing; the card is left in the directory it lists.
std::vector<std::uint16_t> listDirectory(SCardCard& card);

// Connects to the reader's card and looks for container files inside one
// transaction. A directory the card cannot select is skipped; a reader that
// PC/SC does not know holds none.
bool cardHoldsContainerFiles(const SCardContext& context, const std::string& readerName);

}  // namespace Backend
