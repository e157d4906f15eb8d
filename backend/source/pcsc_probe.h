// The start-up check that the PC/SC service can be used at all.
#pragma once

namespace Backend {

// Loads libpcsclite.so.1, opens a context in system scope (else user scope)
// and releases it. Throws BackendException PcscdNotPresent when the service
// cannot be used; a library that cannot be loaded leaves as the loader's error.
void checkPcsc();

}  // namespace Backend
