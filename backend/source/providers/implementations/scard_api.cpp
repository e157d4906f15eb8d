/*
 * Loads the PC/SC Lite library when a PcscLibrary is built and fills its ScardApi table with the
 * library's functions and its three protocol control structures. A library that will not load, or
 * lacks any of these symbols, is logged and reported as PcscdNotPresent.
 */
#include "backend/source/providers/implementations/scard_api.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"

#include <exception>

namespace Backend {

PcscLibrary::PcscLibrary() {
    try {
        library_.load("libpcsclite.so.1",
                      boost::dll::load_mode::rtld_now | boost::dll::load_mode::search_system_folders);
        api_.establishContext = &library_.get<decltype(SCardEstablishContext)>("SCardEstablishContext");
        api_.releaseContext = &library_.get<decltype(SCardReleaseContext)>("SCardReleaseContext");
        api_.connect = &library_.get<decltype(SCardConnect)>("SCardConnect");
        api_.disconnect = &library_.get<decltype(SCardDisconnect)>("SCardDisconnect");
        api_.beginTransaction = &library_.get<decltype(SCardBeginTransaction)>("SCardBeginTransaction");
        api_.endTransaction = &library_.get<decltype(SCardEndTransaction)>("SCardEndTransaction");
        api_.transmit = &library_.get<decltype(SCardTransmit)>("SCardTransmit");
        // The protocol control structures are exported variables, not functions; the table keeps
        // their addresses, which stay valid while library_ is loaded.
        api_.pciT0 = &library_.get<const SCARD_IO_REQUEST>("g_rgSCardT0Pci");
        api_.pciT1 = &library_.get<const SCARD_IO_REQUEST>("g_rgSCardT1Pci");
        api_.pciRaw = &library_.get<const SCARD_IO_REQUEST>("g_rgSCardRawPci");
    } catch (const std::exception& e) {
        // Without the PC/SC library there is no PC/SC service to ask.
        log(e.what());
        throw BackendException(StatusCode::PcscdNotPresent);
    }
}

}  // namespace Backend
