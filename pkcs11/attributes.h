// An owning set of typed attributes, at most one per type, ordered by the
// numeric attribute type: a search template, values to write, or the values
// read from an object.
#pragma once

#include "pkcs11/attribute.h"

#include <concepts>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace zorvana::pkcs11 {

class Attributes {
public:
    Attributes() = default;

    // Clones each attribute in argument order; a later one of a type already
    // held is dropped.
    template <typename... A>
        requires(sizeof...(A) > 0 && (std::derived_from<A, Attribute> && ...))
    explicit Attributes(const A&... attributes) {
        (insert(attributes), ...);
    }

    Attributes(Attributes&&) noexcept = default;
    Attributes& operator=(Attributes&&) noexcept = default;

    // Both forms keep an attribute already held for that type and return false.
    bool insert(const Attribute& attribute);
    bool insert(const CK_ATTRIBUTE& attribute);

    const Attribute* get(AttributeType type) const;
    template <AttributeType T>
    const AttributeOf<T>* get() const {
        return attributeCast<T>(get(T));
    }

    std::size_t size() const noexcept { return attributes_.size(); }

    // Points into the held attributes: valid while this set lives unchanged.
    // The module may write values through it.
    std::vector<CK_ATTRIBUTE> toCkAttributes() const;

private:
    std::map<AttributeType, std::unique_ptr<Attribute>> attributes_;
};

}  // namespace zorvana::pkcs11
