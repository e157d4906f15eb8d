// The attribute types the wrapper reads and writes. Standard PKCS#11 names
// are macros in the C header, so enumerators drop the CKA_ prefix and are
// written in CamelCase; the maker's types start with Vendor.
#pragma once

#include "pkcs11/vendor.h"

namespace zorvana::pkcs11 {

enum class AttributeType : CK_ATTRIBUTE_TYPE {
#define ZV_PKCS11_ATTRIBUTE(Name, value, ...) Name = value,
#include "pkcs11/attribute_catalogue.def"
#undef ZV_PKCS11_ATTRIBUTE
};

constexpr CK_ATTRIBUTE_TYPE toCkType(AttributeType type) noexcept {
    return static_cast<CK_ATTRIBUTE_TYPE>(type);
}

}  // namespace zorvana::pkcs11
