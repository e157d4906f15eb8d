/* A stand-in for libpcsclite.so.1 used only by tests of the PC/SC probe.
 * It is built into folders of its own, never beside the program's libraries,
 * and a test puts one of them first on LD_LIBRARY_PATH. The environment
 * variable ZV_PCSC_STUB chooses how the calls answer:
 *   ok            both calls succeed
 *   user-only     the system scope fails, the user scope works
 *   none          no scope works
 *   release-fails releasing the context fails
 * Variants built with ZV_PCSC_STUB_NO_ESTABLISH or ZV_PCSC_STUB_NO_RELEASE
 * lack that entry point altogether. */
#include <PCSC/pcsclite.h>
#include <stdlib.h>
#include <string.h>

#define STUB_CONTEXT ((SCARDCONTEXT)0x5eed)

static int mode_is(const char *mode) {
    const char *chosen = getenv("ZV_PCSC_STUB");
    return chosen != NULL && strcmp(chosen, mode) == 0;
}

#ifndef ZV_PCSC_STUB_NO_ESTABLISH
__attribute__((visibility("default"))) LONG SCardEstablishContext(DWORD scope, LPCVOID reserved1,
                                                                   LPCVOID reserved2, LPSCARDCONTEXT context) {
    (void)reserved1;
    (void)reserved2;
    if (context == NULL) return SCARD_E_INVALID_PARAMETER;
    if (mode_is("none") || (mode_is("user-only") && scope == SCARD_SCOPE_SYSTEM)) return SCARD_E_NO_SERVICE;
    *context = STUB_CONTEXT;
    return SCARD_S_SUCCESS;
}
#endif

#ifndef ZV_PCSC_STUB_NO_RELEASE
__attribute__((visibility("default"))) LONG SCardReleaseContext(SCARDCONTEXT context) {
    if (context != STUB_CONTEXT) return SCARD_E_INVALID_HANDLE;
    return mode_is("release-fails") ? SCARD_F_INTERNAL_ERROR : SCARD_S_SUCCESS;
}
#endif
