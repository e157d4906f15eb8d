// Every failure that leaves the PKCS#11 wrapper: one class per return code,
// all derived from Pkcs11Exception, so one catch clause covers the wrapper.
#pragma once

#include "pkcs11/vendor.h"

#include <exception>
#include <string>

namespace zorvana::pkcs11 {

class Pkcs11Exception : public std::exception {
public:
    CK_RV code() const noexcept { return code_; }

protected:
    explicit Pkcs11Exception(CK_RV code) noexcept : code_(code) {}

private:
    CK_RV code_;
};

#define ZV_PKCS11_RETURN_CODE(value, NAME, Class)                                   \
    class Class##Exception : public Pkcs11Exception {                               \
    public:                                                                         \
        explicit Class##Exception(CK_RV code = value) noexcept : Pkcs11Exception(code) {} \
        const char* what() const noexcept override { return "PKCS11: CKR_" #NAME; } \
    };
#include "pkcs11/return_codes.def"
#undef ZV_PKCS11_RETURN_CODE

// The maker's own return codes (pkcs11/vendor.h). The first class name keeps
// the maker's spelling, which callers already catch by.
class InappropiatePinException : public Pkcs11Exception {
public:
    explicit InappropiatePinException(CK_RV code = vendor::CKR_VENDOR_INAPPROPRIATE_PIN) noexcept : Pkcs11Exception(code) {}
    const char* what() const noexcept override { return "PKCS11: CKR_INAPPROPRIATE_PIN"; }
};

class PinInHistoryException : public Pkcs11Exception {
public:
    explicit PinInHistoryException(CK_RV code = vendor::CKR_VENDOR_PIN_IN_HISTORY) noexcept : Pkcs11Exception(code) {}
    const char* what() const noexcept override { return "PKCS11: CKR_PIN_IN_HISTORY"; }
};

// Raised by makeAttribute when a reported length does not fit the attribute's class.
class WrongAttributeLengthException : public Pkcs11Exception {
public:
    WrongAttributeLengthException() noexcept : Pkcs11Exception(0) {}
    const char* what() const noexcept override { return "Wrong PKCS11 attribute length"; }
};

// Raised by makeAttribute for a type outside the wrapper's attribute catalogue.
class WrongAttributeTypeException : public Pkcs11Exception {
public:
    explicit WrongAttributeTypeException(CK_ATTRIBUTE_TYPE type)
        : Pkcs11Exception(0), message_("Wrong PKCS11 attribute type: " + std::to_string(type)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Throws the class of `rv`, carrying `rv`. Values outside the table, CKR_OK
// included, throw an internal UnknownException carrying 0.
[[noreturn]] void throwPkcs11Exception(CK_RV rv);

}  // namespace zorvana::pkcs11
