// A card's answers to the foreign-object check: status words with their
// follow-ups (61xx, 6Cxx) and the file-control templates of the directory
// listing, over a PC/SC table whose card answers from the input.
//
// Input: one byte of connection settings (bit 0: T=0, else T=1; bit 1: no
// transaction), then the card's answers in order, each one length byte and
// that many bytes. Once the input is used up the card answers 6A82.
#include "backend/source/providers/implementations/cryptopro_object_checker.h"
#include "fuzz/support/fuzz_input.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Card {
    zv_fuzz::InputReader* answers = nullptr;
    bool noTransaction = false;
    DWORD protocol = SCARD_PROTOCOL_T1;
};

Card card;

Backend::ScardApi fakeApi() {
    static const SCARD_IO_REQUEST pciT0{SCARD_PROTOCOL_T0, sizeof(SCARD_IO_REQUEST)};
    static const SCARD_IO_REQUEST pciT1{SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};
    static const SCARD_IO_REQUEST pciRaw{SCARD_PROTOCOL_RAW, sizeof(SCARD_IO_REQUEST)};
    Backend::ScardApi api;
    api.establishContext = [](DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT context) -> LONG {
        *context = 1;
        return SCARD_S_SUCCESS;
    };
    api.releaseContext = [](SCARDCONTEXT) -> LONG { return SCARD_S_SUCCESS; };
    api.connect = [](SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE handle, LPDWORD protocol) -> LONG {
        *handle = 1;
        *protocol = card.protocol;
        return SCARD_S_SUCCESS;
    };
    api.disconnect = [](SCARDHANDLE, DWORD) -> LONG { return SCARD_S_SUCCESS; };
    api.beginTransaction = [](SCARDHANDLE) -> LONG {
        return card.noTransaction ? SCARD_E_SHARING_VIOLATION : SCARD_S_SUCCESS;
    };
    api.endTransaction = [](SCARDHANDLE, DWORD) -> LONG { return SCARD_S_SUCCESS; };
    // As PC/SC Lite does: an answer longer than the buffer is an error.
    api.transmit = [](SCARDHANDLE, const SCARD_IO_REQUEST*, LPCBYTE, DWORD length, SCARD_IO_REQUEST*, LPBYTE answer,
                      LPDWORD answerLength) -> LONG {
        if (length == 0) std::abort();
        static const std::uint8_t notFound[] = {0x6A, 0x82};
        std::span<const std::uint8_t> reply(notFound);
        if (!card.answers->empty()) reply = card.answers->shortPiece();
        if (reply.size() > *answerLength) return SCARD_E_INSUFFICIENT_BUFFER;
        if (!reply.empty()) std::memcpy(answer, reply.data(), reply.size());
        *answerLength = static_cast<DWORD>(reply.size());
        return SCARD_S_SUCCESS;
    };
    api.pciT0 = &pciT0;
    api.pciT1 = &pciT1;
    api.pciRaw = &pciRaw;
    return api;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The template parser on the whole input as one answer.
    Backend::parseFcp(std::span<const std::uint8_t>(data, size));

    zv_fuzz::InputReader input(data, size);
    const std::uint8_t settings = input.byte();
    card.protocol = (settings & 1) != 0 ? SCARD_PROTOCOL_T0 : SCARD_PROTOCOL_T1;
    card.noTransaction = (settings & 2) != 0;
    card.answers = &input;

    static const Backend::ScardApi api = fakeApi();
    const Backend::SCardContext context(api);
    Backend::cardHoldsContainerFiles(context, "Virtual PCD 00 00");
    card.answers = nullptr;
    return 0;
}
