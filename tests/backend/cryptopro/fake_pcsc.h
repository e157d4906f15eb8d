// A PC/SC function table whose card is a script: each transmit is recorded
// and answered by the test's responder. For status words and failures that a
// real card and pcscd cannot be made to produce on demand.
#pragma once

#include "backend/source/providers/implementations/scard_api.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace cryptopro_test {

// Only one FakePcsc can be live at a time. The function table's lambdas capture nothing and reach
// the fake through current(), so a table from api() may be called only while the FakePcsc that
// made it is alive. Constructing a second one repoints current(), and destroying either one sets
// it to null.
struct FakePcsc {
    using Bytes = std::vector<std::uint8_t>;

    // establishContext returns establishSystem for SCARD_SCOPE_SYSTEM and establishUser for any
    // other scope, so a test can fail the system scope alone.
    LONG establishSystem = SCARD_S_SUCCESS;
    LONG establishUser = SCARD_S_SUCCESS;
    LONG connectResult = SCARD_S_SUCCESS;
    // Handed out by connect through its protocol out-parameter; this is what the code under test
    // uses to choose a PCI.
    DWORD protocol = SCARD_PROTOCOL_T1;
    LONG beginResult = SCARD_S_SUCCESS;
    LONG endResult = SCARD_S_SUCCESS;
    // When card is empty, every transmit is answered with 6A82.
    std::function<Bytes(const Bytes& command)> card;  // answers with data and status word
    // When this is not success, transmit still records the command and PCI, then returns it
    // without asking card.
    LONG transmitError = SCARD_S_SUCCESS;

    // Every command in the order it was sent, including those that failed through transmitError.
    std::vector<Bytes> sent;
    std::vector<const SCARD_IO_REQUEST*> pcis;
    // These counters only grow and are never reset, so later checks in one test compare against
    // running totals.
    int connects = 0, disconnects = 0, begins = 0, ends = 0, releases = 0;

    // Copying is deleted because current() holds this object's address.
    FakePcsc() { current() = this; }
    ~FakePcsc() { current() = nullptr; }
    FakePcsc(const FakePcsc&) = delete;
    FakePcsc& operator=(const FakePcsc&) = delete;

    // Answers popped from a list, one per command; 6A82 once it runs out.
    void answers(std::vector<Bytes> list) {
        // The lambda owns its copy of the list, and mutable lets next advance per call. For
        // example, answers({{0x61,0x10}, X}) gives 6110 to the first command, X to the second, and
        // 6A82 to every one after.
        card = [list = std::move(list), next = std::size_t{0}](const Bytes&) mutable {
            return next < list.size() ? list[next++] : Bytes{0x6A, 0x82};
        };
    }

    Backend::ScardApi api() const {
        Backend::ScardApi table;
        // The context handle is written even when the chosen result is a failure.
        table.establishContext = [](DWORD scope, LPCVOID, LPCVOID, LPSCARDCONTEXT context) -> LONG {
            *context = 0x1234;
            return scope == SCARD_SCOPE_SYSTEM ? current()->establishSystem : current()->establishUser;
        };
        table.releaseContext = [](SCARDCONTEXT) -> LONG {
            ++current()->releases;
            return SCARD_S_SUCCESS;
        };
        table.connect = [](SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE card, LPDWORD protocol) -> LONG {
            ++current()->connects;
            *card = 0x5678;
            *protocol = current()->protocol;
            return current()->connectResult;
        };
        table.disconnect = [](SCARDHANDLE, DWORD) -> LONG {
            ++current()->disconnects;
            return SCARD_S_SUCCESS;
        };
        table.beginTransaction = [](SCARDHANDLE) -> LONG {
            ++current()->begins;
            return current()->beginResult;
        };
        table.endTransaction = [](SCARDHANDLE, DWORD) -> LONG {
            ++current()->ends;
            return current()->endResult;
        };
        // The reply goes to card as the copy just stored in sent. A reply longer than
        // *answerLength returns SCARD_E_INSUFFICIENT_BUFFER and leaves answer and its length
        // untouched.
        table.transmit = [](SCARDHANDLE, const SCARD_IO_REQUEST* pci, LPCBYTE command, DWORD length,
                            SCARD_IO_REQUEST*, LPBYTE answer, LPDWORD answerLength) -> LONG {
            FakePcsc& fake = *current();
            fake.sent.emplace_back(command, command + length);
            fake.pcis.push_back(pci);
            if (fake.transmitError != SCARD_S_SUCCESS) return fake.transmitError;
            const Bytes reply = fake.card ? fake.card(fake.sent.back()) : Bytes{0x6A, 0x82};
            if (reply.size() > *answerLength) return SCARD_E_INSUFFICIENT_BUFFER;
            std::memcpy(answer, reply.data(), reply.size());
            *answerLength = reply.size();
            return SCARD_S_SUCCESS;
        };
        // The PCIs point at the static t0, t1 and raw objects, so a recorded pointer's dwProtocol
        // shows which one the caller picked.
        table.pciT0 = &t0;
        table.pciT1 = &t1;
        table.pciRaw = &raw;
        return table;
    }

    static inline const SCARD_IO_REQUEST t0{SCARD_PROTOCOL_T0, sizeof(SCARD_IO_REQUEST)};
    static inline const SCARD_IO_REQUEST t1{SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};
    static inline const SCARD_IO_REQUEST raw{SCARD_PROTOCOL_RAW, sizeof(SCARD_IO_REQUEST)};

private:
    // This function-local static is shared by all instances and is the only link between the table
    // and the fake.
    static FakePcsc*& current() {
        static FakePcsc* instance = nullptr;
        return instance;
    }
};

}  // namespace cryptopro_test
