// Owners of a PC/SC context and a card connection, and the exchange of one
// command with the card, follow-ups included.
#pragma once

#include "backend/source/providers/implementations/scard_api.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Backend {

class SCardContext {
public:
    // System scope, else user scope; BackendException(PcscdNotPresent) when
    // neither can be had.
    explicit SCardContext(const ScardApi& api);
    ~SCardContext();
    SCardContext(const SCardContext&) = delete;
    SCardContext& operator=(const SCardContext&) = delete;

    const ScardApi& api() const noexcept { return api_; }
    SCARDCONTEXT handle() const noexcept { return handle_; }

private:
    const ScardApi& api_;
    SCARDCONTEXT handle_ = 0;
};

class SCardCard {
public:
    // Shared, T=0 or T=1. A failure is printed with its code and thrown as
    // std::runtime_error.
    static SCardCard connect(const SCardContext& context, const std::string& readerName);
    // The same, but nothing for a reader that PC/SC does not know.
    static std::optional<SCardCard> connectKnownReader(const SCardContext& context, const std::string& readerName);
    void disconnect();
    bool beginTransaction();
    // BackendException(PcscdNotPresent) when the transaction cannot be ended.
    void endTransaction();

    // Sends the command, follows 61xx with GET RESPONSE and 6Cxx with the
    // corrected Le, and gathers the response data. Returns 0 for a final
    // 9000, a PC/SC error code, or the final status word (such as 0x6A82).
    // A 6Cxx answer writes the corrected Le into `command`.
    LONG transmit(std::vector<std::uint8_t>& command, std::vector<std::uint8_t>* response);

    DWORD protocol() const noexcept { return protocol_; }

private:
    SCardCard(const ScardApi& api, DWORD protocol, SCARDHANDLE handle) : api_(&api), protocol_(protocol), handle_(handle) {}

    // One command and its answer of at most `room` bytes, at least 2 (SW1 SW2).
    LONG exchange(const std::uint8_t* data, std::size_t length, std::size_t room, std::vector<std::uint8_t>& answer);

    const ScardApi* api_;
    DWORD protocol_;
    SCARDHANDLE handle_;
};

// SCARD_PCI_T0 or SCARD_PCI_T1 for those protocols, SCARD_PCI_RAW otherwise.
const SCARD_IO_REQUEST* protocolPci(const ScardApi& api, DWORD protocol);

}  // namespace Backend
