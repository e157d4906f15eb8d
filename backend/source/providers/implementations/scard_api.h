// The PC/SC Lite functions the foreign-object check uses, as a table: the
// system library fills it at run time, and tests may fill it with their own.
#pragma once

#include <boost/dll/shared_library.hpp>

#include <PCSC/winscard.h>

namespace Backend {

struct ScardApi {
    decltype(&SCardEstablishContext) establishContext = nullptr;
    decltype(&SCardReleaseContext) releaseContext = nullptr;
    decltype(&SCardConnect) connect = nullptr;
    decltype(&SCardDisconnect) disconnect = nullptr;
    decltype(&SCardBeginTransaction) beginTransaction = nullptr;
    decltype(&SCardEndTransaction) endTransaction = nullptr;
    decltype(&SCardTransmit) transmit = nullptr;
    const SCARD_IO_REQUEST* pciT0 = nullptr;
    const SCARD_IO_REQUEST* pciT1 = nullptr;
    const SCARD_IO_REQUEST* pciRaw = nullptr;
};

// "libpcsclite.so.1", loaded for as long as this object lives.
// BackendException(PcscdNotPresent) when it cannot be loaded or lacks a function.
class PcscLibrary {
public:
    PcscLibrary();
    const ScardApi& api() const noexcept { return api_; }

private:
    boost::dll::shared_library library_;
    ScardApi api_;
};

}  // namespace Backend
