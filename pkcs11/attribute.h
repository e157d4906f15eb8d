// Typed PKCS#11 attributes: each concrete class knows its attribute type at
// compile time and keeps its value in the exact layout the module reads and
// writes, so C_GetAttributeValue can fill it in place.
#pragma once

#include "pkcs11/attribute_type.h"
#include "pkcs11/attribute_values.h"
#include "pkcs11/exceptions.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace zorvana::pkcs11 {

class Attribute {
public:
    virtual ~Attribute() = default;
    virtual std::unique_ptr<Attribute> clone() const = 0;
    // Same attribute type and equal values; different types never compare equal.
    virtual bool equals(const Attribute& other) const = 0;
    virtual AttributeType type() const = 0;
    // ulValueLen and pValue as the module sees them.
    virtual CK_ULONG size() const = 0;
    virtual void* data() = 0;

protected:
    Attribute() = default;
    Attribute(const Attribute&) = default;
    Attribute& operator=(const Attribute&) = default;
};

namespace detail {

template <typename V>
bool sameValue(const V& a, const V& b) {
    return a == b;
}

inline bool sameValue(const std::optional<CK_DATE>& a, const std::optional<CK_DATE>& b) {
    if (!a || !b) return !a && !b;
    return std::equal(std::begin(a->year), std::end(a->year), std::begin(b->year)) &&
           std::equal(std::begin(a->month), std::end(a->month), std::begin(b->month)) &&
           std::equal(std::begin(a->day), std::end(a->day), std::begin(b->day));
}

template <AttributeType T, typename V, typename Derived>
class AttributeValueHolder : public Attribute {
public:
    explicit AttributeValueHolder(V value) : value_(std::move(value)) {}

    std::unique_ptr<Attribute> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool equals(const Attribute& other) const override {
        // One class per type, so a matching type makes the downcast safe.
        return other.type() == T &&
               sameValue(static_cast<const Derived&>(*this).value(), static_cast<const Derived&>(other).value());
    }
    AttributeType type() const override { return T; }
    CK_ULONG size() const override { return sizeof(V); }
    void* data() override { return &value_; }

    const V& value() const noexcept { return value_; }

protected:
    V value_;
};

template <AttributeType T, typename E>
class EnumAttribute : public AttributeValueHolder<T, E, EnumAttribute<T, E>> {
    static_assert(sizeof(E) == sizeof(CK_ULONG) && std::is_trivially_copyable_v<E>);

public:
    explicit EnumAttribute(E value) : AttributeValueHolder<T, E, EnumAttribute>(value) {}

    static std::unique_ptr<Attribute> withLength(CK_ULONG length) {
        if (length != sizeof(E)) throw WrongAttributeLengthException();
        return std::make_unique<EnumAttribute>(E{});
    }
};

// Kept as the CK_BBOOL byte the module writes; any non-zero byte reads as true.
template <AttributeType T>
class BoolAttribute : public AttributeValueHolder<T, CK_BBOOL, BoolAttribute<T>> {
public:
    explicit BoolAttribute(bool value) : AttributeValueHolder<T, CK_BBOOL, BoolAttribute>(value ? CK_TRUE : CK_FALSE) {}

    bool value() const noexcept { return this->value_ != CK_FALSE; }

    static std::unique_ptr<Attribute> withLength(CK_ULONG length) {
        if (length != sizeof(CK_BBOOL)) throw WrongAttributeLengthException();
        return std::make_unique<BoolAttribute>(false);
    }
};

template <AttributeType T, typename V>
class ScalarAttribute : public AttributeValueHolder<T, V, ScalarAttribute<T, V>> {
    static_assert(std::is_same_v<V, CK_ULONG> || std::is_same_v<V, CK_BYTE>);

public:
    explicit ScalarAttribute(V value) : AttributeValueHolder<T, V, ScalarAttribute>(value) {}

    static std::unique_ptr<Attribute> withLength(CK_ULONG length) {
        if (length != sizeof(V)) throw WrongAttributeLengthException();
        return std::make_unique<ScalarAttribute>(V{0});
    }
};

template <AttributeType T>
class BufferAttribute : public AttributeValueHolder<T, std::vector<CK_BYTE>, BufferAttribute<T>> {
public:
    explicit BufferAttribute(std::vector<CK_BYTE> value)
        : AttributeValueHolder<T, std::vector<CK_BYTE>, BufferAttribute>(std::move(value)) {}

    CK_ULONG size() const override { return this->value_.size(); }
    void* data() override { return this->value_.empty() ? nullptr : this->value_.data(); }

    static std::unique_ptr<Attribute> withLength(CK_ULONG length) {
        return std::make_unique<BufferAttribute>(std::vector<CK_BYTE>(length, 0));
    }
};

template <AttributeType T>
class StringAttribute : public AttributeValueHolder<T, std::string, StringAttribute<T>> {
public:
    explicit StringAttribute(std::string value)
        : AttributeValueHolder<T, std::string, StringAttribute>(std::move(value)) {}

    CK_ULONG size() const override { return this->value_.size(); }
    void* data() override { return this->value_.data(); }

    static std::unique_ptr<Attribute> withLength(CK_ULONG length) {
        return std::make_unique<StringAttribute>(std::string(length, '\0'));
    }
};

template <AttributeType T>
class DateAttribute : public AttributeValueHolder<T, std::optional<CK_DATE>, DateAttribute<T>> {
public:
    explicit DateAttribute(std::optional<CK_DATE> value)
        : AttributeValueHolder<T, std::optional<CK_DATE>, DateAttribute>(value) {}

    CK_ULONG size() const override { return this->value_ ? sizeof(CK_DATE) : 0; }
    void* data() override { return this->value_ ? &*this->value_ : nullptr; }

    static std::unique_ptr<Attribute> withLength(CK_ULONG length) {
        if (length == 0) return std::make_unique<DateAttribute>(std::nullopt);
        if (length != sizeof(CK_DATE)) throw WrongAttributeLengthException();
        return std::make_unique<DateAttribute>(CK_DATE{});
    }
};

template <AttributeType T>
struct AttributeBinding;

#define ZV_PKCS11_ATTRIBUTE(Name, value, Template, ...)                            \
    template <>                                                                    \
    struct AttributeBinding<AttributeType::Name> {                                 \
        using type = Template<AttributeType::Name __VA_OPT__(, ) __VA_ARGS__>;      \
    };
#include "pkcs11/attribute_catalogue.def"
#undef ZV_PKCS11_ATTRIBUTE

}  // namespace detail

// The one class that holds attributes of type T.
template <AttributeType T>
using AttributeOf = typename detail::AttributeBinding<T>::type;

// Views an attribute as the class bound to T: null stays null, an attribute
// of another type throws std::bad_cast instead of being misread.
template <AttributeType T>
const AttributeOf<T>* attributeCast(const Attribute* attribute) {
    if (attribute == nullptr) return nullptr;
    const auto* typed = dynamic_cast<const AttributeOf<T>*>(attribute);
    if (typed == nullptr) throw std::bad_cast();
    return typed;
}

// A zero value of the class bound to the entry's type, sized from its
// ulValueLen (pValue is not read), ready for the module to fill in.
std::unique_ptr<Attribute> makeAttribute(const CK_ATTRIBUTE& attribute);

}  // namespace zorvana::pkcs11
