// Turns whatever a backend call raised into the interface exception the user
// interface expects. Only the backend interface and the import manager's run
// use this header.
#pragma once

#include <p11-kit/pkcs11.h>

#include "backend/source/status_code.h"

namespace Backend {

// Throws a default-constructed object of the interface class of `code`.
// Codes without a class (0, negative, above the last) return normally.
void throwInterfaceException(int code);

// The status code a PKCS#11 return code is reported as; codes without an
// entry of their own are token errors.
StatusCode statusCodeForReturnCode(CK_RV rv) noexcept;

// Call only from inside a catch handler: rethrows the exception being handled
// as an interface exception. Interface exceptions and exceptions not derived
// from std::exception pass unchanged; an internal exception whose code has no
// class leaves as BackendException(CriticalError).
[[noreturn]] void exceptionConverter();

}  // namespace Backend
