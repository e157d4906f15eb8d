/*
 * Keys attributes by type in a std::map, so each type is held once and toCkAttributes lists them
 * in ascending numeric type order, each entry pointing at its attribute's own buffer.
 */
#include "pkcs11/attributes.h"

namespace zorvana::pkcs11 {

bool Attributes::insert(const Attribute& attribute) {
    if (attributes_.contains(attribute.type())) return false;
    attributes_.emplace(attribute.type(), attribute.clone());
    return true;
}

// makeAttribute sizes the new attribute from ulValueLen only and throws on an unknown type or bad
// length; a duplicate type discards it.
bool Attributes::insert(const CK_ATTRIBUTE& attribute) {
    std::unique_ptr<Attribute> made = makeAttribute(attribute);
    const AttributeType type = made->type();
    return attributes_.try_emplace(type, std::move(made)).second;
}

const Attribute* Attributes::get(AttributeType type) const {
    const auto found = attributes_.find(type);
    return found == attributes_.end() ? nullptr : found->second.get();
}

std::vector<CK_ATTRIBUTE> Attributes::toCkAttributes() const {
    std::vector<CK_ATTRIBUTE> array;
    array.reserve(attributes_.size());
    for (const auto& [type, attribute] : attributes_) {
        array.push_back(CK_ATTRIBUTE{toCkType(type), attribute->data(), attribute->size()});
    }
    return array;
}

}  // namespace zorvana::pkcs11
