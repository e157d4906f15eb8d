/*
 * Talks to a smart card through an ScardApi table. SCardContext holds a PC/SC context for its
 * lifetime, SCardCard connects to a named reader within it, and transmit sends one APDU and
 * returns its status word. On T=0 a case 4 command goes out without its Le. 61xx and 6Cxx answers
 * are followed up with GET RESPONSE or a resend, and the data of each answer are gathered into one
 * response.
 */
#include "backend/source/providers/implementations/scard_card.h"

#include "backend/source/exceptions.h"

#include <array>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Backend {
namespace {

// Room for 256 data bytes and the two status bytes.
constexpr std::size_t kAnswerRoom = 258;
// A card that keeps answering 61xx would otherwise hold the check for ever.
constexpr int kMaxFollowUps = 64;

// Bytes of the command that go to the card on this protocol; nothing for a
// command that T=0 cannot carry.
std::optional<std::size_t> bytesToSend(const std::vector<std::uint8_t>& command, DWORD protocol) {
    // Example on T=0: header, Lc 3, three data bytes and Le make n 9 = 3 + 6, so 8 bytes go out
    // and Le stays behind. Commands shorter than a header are refused.
    const std::size_t n = command.size();
    if (protocol != SCARD_PROTOCOL_T0) return n;
    if (n < 4) return std::nullopt;
    if (n == 4 || n == 5) return n;
    const std::size_t lc = command[4];
    if (n == lc + 5) return n;
    // T=0 cannot send Le after data: the card answers 61xx and the data come
    // with GET RESPONSE.
    if (n == lc + 6) return lc + 5;
    return std::nullopt;
}

// Case 2 (header and Le) or case 4 (header, Lc, data and Le).
bool endsWithLe(const std::vector<std::uint8_t>& command) {
    const std::size_t n = command.size();
    return n == 5 || (n > 5 && n == std::size_t{command[4]} + 6);
}

}  // namespace

const SCARD_IO_REQUEST* protocolPci(const ScardApi& api, DWORD protocol) {
    switch (protocol) {
        case SCARD_PROTOCOL_T0: return api.pciT0;
        case SCARD_PROTOCOL_T1: return api.pciT1;
        default: return api.pciRaw;
    }
}

// System scope first, user scope when that fails; construction throws only when both fail, so the
// destructor always has a handle to release.
SCardContext::SCardContext(const ScardApi& api) : api_(api) {
    if (api_.establishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &handle_) != SCARD_S_SUCCESS &&
        api_.establishContext(SCARD_SCOPE_USER, nullptr, nullptr, &handle_) != SCARD_S_SUCCESS) {
        throw BackendException(StatusCode::PcscdNotPresent);
    }
}

SCardContext::~SCardContext() {
    api_.releaseContext(handle_);
}

SCardCard SCardCard::connect(const SCardContext& context, const std::string& readerName) {
    std::optional<SCardCard> card = connectKnownReader(context, readerName);
    if (!card) {
        std::cout << "Error: " << SCARD_E_UNKNOWN_READER << std::endl;
        throw std::runtime_error("Failed to establish connection to SCard");
    }
    return std::move(*card);
}

std::optional<SCardCard> SCardCard::connectKnownReader(const SCardContext& context, const std::string& readerName) {
    SCARDHANDLE handle = 0;
    DWORD protocol = 0;
    const LONG result = context.api().connect(context.handle(), readerName.c_str(), SCARD_SHARE_SHARED,
                                              SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol);
    // An absent reader gives nothing here, so callers can tell it from other failures; connect
    // turns it into an exception.
    if (result == SCARD_E_UNKNOWN_READER) return std::nullopt;
    if (result != SCARD_S_SUCCESS) {
        std::cout << "Error: " << result << std::endl;
        throw std::runtime_error("Failed to establish connection to SCard");
    }
    return SCardCard(context.api(), protocol, handle);
}

void SCardCard::disconnect() {
    api_->disconnect(handle_, SCARD_LEAVE_CARD);
}

bool SCardCard::beginTransaction() {
    return api_->beginTransaction(handle_) == SCARD_S_SUCCESS;
}

void SCardCard::endTransaction() {
    if (api_->endTransaction(handle_, SCARD_LEAVE_CARD) != SCARD_S_SUCCESS)
        throw BackendException(StatusCode::PcscdNotPresent);
}

// answer is sized to room and answerLength carries the room in and the received length out. Fewer
// than two bytes would leave no status word, so that is an error; on success answer ends in SW1
// SW2.
LONG SCardCard::exchange(const std::uint8_t* data, std::size_t length, std::size_t room,
                         std::vector<std::uint8_t>& answer) {
    answer.assign(room, 0);
    DWORD answerLength = room;
    const LONG result =
        api_->transmit(handle_, protocolPci(*api_, protocol_), data, length, nullptr, answer.data(), &answerLength);
    if (result != SCARD_S_SUCCESS) return result;
    if (answerLength < 2 || answerLength > room) return SCARD_E_UNEXPECTED;
    answer.resize(answerLength);
    return SCARD_S_SUCCESS;
}

// command is changed in place when a 6Cxx retry rewrites its Le byte. The result is a PC/SC error,
// 0 for 9000, or the status word itself, e.g. 6A82 gives 0x6A82.
LONG SCardCard::transmit(std::vector<std::uint8_t>& command, std::vector<std::uint8_t>* response) {
    const std::optional<std::size_t> length = bytesToSend(command, protocol_);
    if (!length) return SCARD_E_INVALID_PARAMETER;

    std::vector<std::uint8_t> answer;
    if (const LONG result = exchange(command.data(), *length, kAnswerRoom, answer)) return result;
    std::uint8_t sw1 = answer[answer.size() - 2];
    std::uint8_t sw2 = answer.back();
    std::vector<std::uint8_t> data(answer.begin(), answer.end() - 2);

    for (int followUps = 0; sw1 == 0x6C || sw1 == 0x61; ++followUps) {
        if (followUps == kMaxFollowUps) return SCARD_E_UNEXPECTED;
        // SW2 00 stands for 256 bytes; otherwise e.g. 6110 leaves room for 16 data bytes and the
        // status word, 18.
        const std::size_t room = sw2 == 0 ? kAnswerRoom : std::size_t{sw2} + 2;
        LONG result = SCARD_S_SUCCESS;
        if (sw1 == 0x6C) {
            // Wrong Le: send the command again with the length the card asks for.
            if (!endsWithLe(command)) break;
            command.back() = sw2;
            // The command keeps its length, so bytesToSend, which accepted it above, has a value
            // again.
            result = exchange(command.data(), *bytesToSend(command, protocol_), room, answer);
        } else {
            // More data: fetch them. Class 80/90 INS 59 repeats its own header.
            const bool repeatsHeader = command.size() >= 4 && (command[0] & 0xEF) == 0x80 && command[1] == 0x59;
            const std::array<std::uint8_t, 5> followUp =
                repeatsHeader ? std::array<std::uint8_t, 5>{command[0], command[1], command[2], command[3], sw2}
                              : std::array<std::uint8_t, 5>{0x00, 0xC0, 0x00, 0x00, sw2};
            result = exchange(followUp.data(), followUp.size(), room, answer);
        }
        if (result != SCARD_S_SUCCESS) return result;
        sw1 = answer[answer.size() - 2];
        sw2 = answer.back();
        // Answers with other status words add nothing, and any answer that is not 61xx ends the
        // loop, so a second 6Cxx is returned as it is.
        if (sw1 == 0x90 || sw1 == 0x61) data.insert(data.end(), answer.begin(), answer.end() - 2);
        if (sw1 != 0x61) break;
    }

    if (response != nullptr) *response = std::move(data);
    return sw1 == 0x90 && sw2 == 0x00 ? 0 : static_cast<LONG>((sw1 << 8) | sw2);
}

}  // namespace Backend
