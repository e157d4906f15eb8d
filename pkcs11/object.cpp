/*
 * Reads attributes in two C_GetAttributeValue passes: first with null buffers to learn each
 * length, then into buffers the typed attributes allocate. Writing sends the caller's values in
 * one call.
 */
#include "pkcs11/object.h"

#include <algorithm>

namespace zorvana::pkcs11 {
namespace {

// Codes with which a module reports that some attributes could not be sized;
// it marks those entries CK_UNAVAILABLE_INFORMATION and sizes the rest.
bool someAttributesUnavailable(CK_RV code) {
    return code == CKR_ATTRIBUTE_SENSITIVE || code == CKR_ATTRIBUTE_TYPE_INVALID || code == CKR_BUFFER_TOO_SMALL;
}

}  // namespace

Attributes Object::getAttributes(const std::vector<AttributeType>& types) const {
    std::vector<CK_ATTRIBUTE> lengths;
    lengths.reserve(types.size());
    for (AttributeType type : types) lengths.push_back(CK_ATTRIBUTE{toCkType(type), nullptr, 0});

    try {
        functions_->C_GetAttributeValue(session_, object_, lengths.data(), lengths.size());
    } catch (const Pkcs11Exception& e) {
        // Other codes propagate; with these three, the lengths are still filled in, and entries
        // left unsized are dropped, so they are absent from the result.
        if (!someAttributesUnavailable(e.code())) throw;
        std::erase_if(lengths, [](const CK_ATTRIBUTE& a) { return a.ulValueLen == CK_UNAVAILABLE_INFORMATION; });
    }

    Attributes result;
    for (const CK_ATTRIBUTE& entry : lengths) result.insert(entry);

    // Skipped when nothing could be sized, e.g. every requested type unavailable.
    if (result.size() != 0) {
        std::vector<CK_ATTRIBUTE> values = result.toCkAttributes();
        functions_->C_GetAttributeValue(session_, object_, values.data(), values.size());
    }
    return result;
}

void Object::setAttributes(const Attributes& attributes) const {
    std::vector<CK_ATTRIBUTE> values = attributes.toCkAttributes();
    functions_->C_SetAttributeValue(session_, object_, values.data(), values.size());
}

}  // namespace zorvana::pkcs11
