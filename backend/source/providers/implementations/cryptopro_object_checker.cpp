#include "backend/source/providers/implementations/cryptopro_object_checker.h"

#include "pkcs11/scope_guard.h"

#include <algorithm>

namespace Backend {
namespace {

using Bytes = std::vector<std::uint8_t>;

void appendBigEndian16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// A BER length at `position`, which moves past it; nothing when it runs past
// the bytes. 80 alone reads as 0.
std::optional<std::size_t> readBerLength(std::span<const std::uint8_t> bytes, std::size_t& position) {
    if (position >= bytes.size()) return std::nullopt;
    const std::uint8_t first = bytes[position++];
    if (first < 0x80) return first;
    const std::size_t count = first & 0x7f;
    if (count > sizeof(std::size_t) || bytes.size() - position < count) return std::nullopt;
    std::size_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[position++];
    return value;
}

}  // namespace

const std::vector<ContainerFileRule>& containerFileRules() {
    static const std::vector<ContainerFileRule> rules = {
        {{0x6001}, 0xFF00, 0xFD00},
        {{0x1000, 0x1003}, 0x00FF, 0x0000},
    };
    return rules;
}

bool fileIdMatches(const ContainerFileRule& rule, std::uint16_t fileId) {
    return ((fileId ^ rule.fileIdValue) & rule.fileIdMask) == 0;
}

LONG selectFileByPath(SCardCard& card, std::span<const std::uint16_t> path) {
    Bytes command = {0x00, 0xA4, 0x08, 0x04, static_cast<std::uint8_t>(2 * path.size())};
    for (const std::uint16_t id : path) appendBigEndian16(command, id);
    return card.transmit(command, nullptr);
}

std::optional<FcpEntry> parseFcp(std::span<const std::uint8_t> answer) {
    if (answer.empty() || answer[0] != 0x62) return std::nullopt;
    std::size_t position = 1;
    const std::optional<std::size_t> length = readBerLength(answer, position);
    if (!length || *length == 0 || *length > answer.size() - position) return std::nullopt;
    const std::span<const std::uint8_t> content = answer.subspan(position, *length);

    std::optional<std::span<const std::uint8_t>> descriptor;
    std::optional<std::span<const std::uint8_t>> identifier;
    for (std::size_t at = 0; at < content.size();) {
        const std::uint8_t tag = content[at++];
        const std::optional<std::size_t> valueLength = readBerLength(content, at);
        if (!valueLength || *valueLength > content.size() - at) break;  // never read past the template
        const std::span<const std::uint8_t> value = content.subspan(at, *valueLength);
        at += *valueLength;
        if (tag == 0x82 && !descriptor) descriptor = value;
        if (tag == 0x83 && !identifier) identifier = value;
    }
    if (!identifier || identifier->size() < 2) return std::nullopt;
    const bool directory = descriptor && !descriptor->empty() && (*descriptor)[0] == 0x38;
    return FcpEntry{static_cast<std::uint16_t>(((*identifier)[0] << 8) | (*identifier)[1]), directory};
}

std::vector<std::uint16_t> listDirectory(SCardCard& card) {
    std::vector<std::uint16_t> ids;
    for (;;) {
        // The first entry, then the entry after the last one found.
        Bytes command = {0x00, 0xA4, 0x00, 0x04, 0x00};
        if (!ids.empty()) {
            command = {0x00, 0xA4, 0x00, 0x06, 0x02};
            appendBigEndian16(command, ids.back());
            command.push_back(0x00);
        }
        Bytes answer;
        if (card.transmit(command, &answer) != 0) break;  // 6A82 and the like: no further file
        const std::optional<FcpEntry> entry = parseFcp(answer);
        if (!entry) break;
        if (entry->directory) {
            // Selecting a directory enters it: step back out.
            Bytes parent = {0x00, 0xA4, 0x03, 0x00};
            if (card.transmit(parent, nullptr) != 0) break;
        }
        // A card naming an entry twice would keep the listing going for ever.
        if (std::find(ids.begin(), ids.end(), entry->fileId) != ids.end()) break;
        ids.push_back(entry->fileId);
    }
    return ids;
}

bool cardHoldsContainerFiles(const SCardContext& context, const std::string& readerName) {
    // A token that PC/SC does not know as a reader (the module reaches it its
    // own way) has no card that the CryptoPro CSP could reach either.
    std::optional<SCardCard> known = SCardCard::connectKnownReader(context, readerName);
    if (!known) return false;
    SCardCard& card = *known;
    ScopeGuard disconnect([&card] { card.disconnect(); });
    // Keeps other PC/SC clients off the card while it is listed; a card that
    // cannot give one is still read.
    const bool inTransaction = card.beginTransaction();
    ScopeGuard endTransaction([&card, inTransaction] {
        if (inTransaction) card.endTransaction();
    });

    for (const ContainerFileRule& rule : containerFileRules()) {
        // Without the directory there is nothing to list: listing whatever is
        // selected instead would answer for another directory.
        if (selectFileByPath(card, rule.path) != 0) continue;
        const std::vector<std::uint16_t> ids = listDirectory(card);
        if (std::any_of(ids.begin(), ids.end(), [&rule](std::uint16_t id) { return fileIdMatches(rule, id); }))
            return true;
    }
    return false;
}

}  // namespace Backend
