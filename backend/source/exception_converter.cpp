#include "backend/source/exception_converter.h"

#include "backend/source/exceptions.h"
#include "backend/log.h"
#include "pkcs11/exceptions.h"

#include <array>
#include <utility>

namespace Backend {
namespace {

// PKCS#11 return codes with a status of their own; exact matches only. The
// values are written out because the system header's CKR_PIN_TOO_WEAK is not
// the v2.40 value the module returns.
constexpr std::array<std::pair<CK_RV, StatusCode>, 19> kReturnCodeStatus{{
    {0x00000002, StatusCode::CriticalError},       // CKR_HOST_MEMORY
    {0x00000003, StatusCode::TokenNotPresent},     // CKR_SLOT_ID_INVALID
    {0x00000005, StatusCode::CriticalError},       // CKR_GENERAL_ERROR
    {0x00000031, StatusCode::DeviceMemoryError},   // CKR_DEVICE_MEMORY
    {0x00000032, StatusCode::TokenNotPresent},     // CKR_DEVICE_REMOVED
    {0x00000082, StatusCode::ObjectNotFound},      // CKR_OBJECT_HANDLE_INVALID
    {0x000000A0, StatusCode::PinIncorrect},        // CKR_PIN_INCORRECT
    {0x000000A2, StatusCode::PinLenRange},         // CKR_PIN_LEN_RANGE
    {0x000000A3, StatusCode::PinExpired},          // CKR_PIN_EXPIRED
    {0x000000A4, StatusCode::PinLocked},           // CKR_PIN_LOCKED
    {0x000000B3, StatusCode::TokenNotPresent},     // CKR_SESSION_HANDLE_INVALID
    {0x000000E0, StatusCode::TokenNotPresent},     // CKR_TOKEN_NOT_PRESENT
    {0x000000E1, StatusCode::TokenNotPresent},     // CKR_TOKEN_NOT_RECOGNIZED
    {0x00000100, StatusCode::CriticalError},       // CKR_USER_ALREADY_LOGGED_IN
    {0x00000104, StatusCode::CriticalError},       // CKR_USER_ANOTHER_ALREADY_LOGGED_IN
    {0x00000190, StatusCode::NotInitialized},      // CKR_CRYPTOKI_NOT_INITIALIZED
    {0x000001B8, StatusCode::PinPolicyViolation},  // CKR_PIN_TOO_WEAK
    {zorvana::pkcs11::vendor::CKR_VENDOR_INAPPROPRIATE_PIN, StatusCode::PinPolicyViolation},
    {zorvana::pkcs11::vendor::CKR_VENDOR_PIN_IN_HISTORY, StatusCode::PinInHistory},
}};

}  // namespace

void throwInterfaceException(int code) {
    switch (code) {
#define ZV_STATUS_CODE(value, Name) \
    case value:                     \
        throw Name##Exception();
#include "backend/status_code.def"
#undef ZV_STATUS_CODE
    default:
        return;
    }
}

StatusCode statusCodeForReturnCode(CK_RV rv) noexcept {
    for (const auto& [returnCode, status] : kReturnCodeStatus) {
        if (returnCode == rv) return status;
    }
    return StatusCode::TokenError;
}

void exceptionConverter() {
    try {
        throw;
    } catch (const BackendInterfaceException&) {
        throw;
    } catch (const BackendException& e) {
        throwInterfaceException(e.code());
    } catch (const zorvana::pkcs11::Pkcs11Exception& e) {
        throwInterfaceException(static_cast<int>(statusCodeForReturnCode(e.code())));
    } catch (const std::exception& e) {
        log(e.what());
        throw InternalErrorException();
    }
    // Only an internal code without a class gets here.
    log("Unknown error in exceptionConverter");
    throw BackendException(StatusCode::CriticalError);
}

}  // namespace Backend
