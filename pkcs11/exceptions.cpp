/*
 * Maps a return code to its exception class through the same return_codes.def table that declares
 * the classes, so every listed code throws its own class.
 */
#include "pkcs11/exceptions.h"


namespace zorvana::pkcs11 {
namespace {

class UnknownException : public Pkcs11Exception {
public:
    UnknownException() noexcept : Pkcs11Exception(0) {}
    const char* what() const noexcept override { return "PKCS11: unknown error"; }
};

}  // namespace

void throwPkcs11Exception(CK_RV rv) {
    switch (rv) {
#define ZV_PKCS11_RETURN_CODE(value, NAME, Class) \
    case value:                                   \
        throw Class##Exception(rv);
#include "pkcs11/return_codes.def"
#undef ZV_PKCS11_RETURN_CODE
    // The maker's own codes are outside the table and are matched here by hand.
    case vendor::CKR_VENDOR_INAPPROPRIATE_PIN:
        throw InappropiatePinException(rv);
    case vendor::CKR_VENDOR_PIN_IN_HISTORY:
        throw PinInHistoryException(rv);
    default:
        throw UnknownException();
    }
}

}  // namespace zorvana::pkcs11
