#include "backend/source/pcsc_probe.h"

#include "backend/source/exceptions.h"

#include <boost/dll/shared_library.hpp>

#include <PCSC/winscard.h>

namespace Backend {
namespace {

constexpr char kPcscLibrary[] = "libpcsclite.so.1";

[[noreturn]] void pcscdNotPresent() { throw BackendException(StatusCode::PcscdNotPresent); }

}  // namespace

void checkPcsc() {
    // Bound at load time and found by the system search; unloaded when this
    // object goes, whichever way the function is left.
    const boost::dll::shared_library library(
        kPcscLibrary, boost::dll::load_mode::rtld_now | boost::dll::load_mode::search_system_folders);
    if (!library.is_loaded() || !library.has("SCardEstablishContext")) pcscdNotPresent();

    auto establish = library.get<LONG(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT)>("SCardEstablishContext");
    SCARDCONTEXT context = 0;
    if (establish(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS &&
        establish(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
        pcscdNotPresent();
    }

    if (!library.has("SCardReleaseContext")) pcscdNotPresent();
    auto release = library.get<LONG(SCARDCONTEXT)>("SCardReleaseContext");
    if (release(context) != SCARD_S_SUCCESS) pcscdNotPresent();
}

}  // namespace Backend
