/*
 * Turns a raw attribute's type into the matching typed attribute with room for ulValueLen bytes;
 * pValue is never read, and types outside the catalogue throw.
 */
#include "pkcs11/attribute.h"

namespace zorvana::pkcs11 {

std::unique_ptr<Attribute> makeAttribute(const CK_ATTRIBUTE& attribute) {
    switch (attribute.type) {
#define ZV_PKCS11_ATTRIBUTE(Name, value, ...) \
    case value:                               \
        return AttributeOf<AttributeType::Name>::withLength(attribute.ulValueLen);
#include "pkcs11/attribute_catalogue.def"
#undef ZV_PKCS11_ATTRIBUTE
    default:
        throw WrongAttributeTypeException(attribute.type);
    }
}

}  // namespace zorvana::pkcs11
