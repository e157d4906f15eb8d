// Typed attributes and the attribute set, without a module: sizing from a
// reported length, the bytes a module writes, ordering and equality.
#include "pkcs11/attributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;

namespace {

// Copies exactly sizeof(CK_DATE) characters, four for the year, two for the month and two for the
// day, with no terminator, so the argument must have at least eight characters; "20240101" fills
// year "2024", month "01", day "01".
CK_DATE date(const char* yyyymmdd) {
    CK_DATE d{};
    std::memcpy(&d, yyyymmdd, sizeof d);
    return d;
}

// Builds the raw entry a module returns when asked only for a length: type set, pValue null,
// ulValueLen the reported size. makeAttribute then sizes or rejects typed storage from that length
// alone.
std::unique_ptr<p11::Attribute> make(AttributeType type, CK_ULONG length) {
    CK_ATTRIBUTE raw{p11::toCkType(type), nullptr, length};
    return p11::makeAttribute(raw);
}

// Passes when fresh storage is zero-filled. With size 0 and null data the loop never runs, so an
// empty attribute counts as all zero.
bool allZero(p11::Attribute& a) {
    const auto* bytes = static_cast<const unsigned char*>(a.data());
    for (CK_ULONG i = 0; i < a.size(); ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

}  // namespace

// Fixed-size types accept only their exact length and reject any other with
// WrongAttributeLengthException. The rows assume an 8-byte CK_ULONG, so Class needs 8 and a bool
// needs 1. Variable-size types accept any length, 0 included.
TEST(Pkcs11MakeAttribute, SizesStorageFromTheReportedLengthOrRejectsIt) {
    struct Row {
        AttributeType type;
        CK_ULONG length;
        bool accepted;
        bool nullData;
    };
    const Row rows[] = {
        {AttributeType::Class, 8, true, false},
        {AttributeType::Class, 4, false, false},
        {AttributeType::VendorSupportedInterfaces, 8, true, false},
        {AttributeType::Token, 1, true, false},
        {AttributeType::Token, 8, false, false},
        {AttributeType::VendorPinMinLength, 1, true, false},
        {AttributeType::VendorPinMinLength, 8, false, false},
        {AttributeType::VendorTouchSetting2, 8, true, false},
        {AttributeType::VendorTouchSetting2, 1, false, false},
        {AttributeType::Value, 0, true, true},
        {AttributeType::Value, 300, true, false},
        {AttributeType::Label, 0, true, false},
        {AttributeType::VendorTokenInfoString, 12, true, false},
        {AttributeType::StartDate, 0, true, true},
        {AttributeType::EndDate, 8, true, false},
        {AttributeType::StartDate, 4, false, false},
    };
    // The trace tags each failure with the numeric type and the length, so a failing row can be
    // told apart from the others.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << p11::toCkType(row.type) << " length " << row.length);
        if (!row.accepted) {
            EXPECT_THROW(make(row.type, row.length), p11::WrongAttributeLengthException);
            continue;
        }
        auto attribute = make(row.type, row.length);
        EXPECT_EQ(attribute->type(), row.type);
        EXPECT_EQ(attribute->size(), row.length);
        // Only two rows expect null data: Value with length 0, and StartDate with length 0, which
        // means no date is held. Label with length 0 still gets a pointer.
        EXPECT_EQ(attribute->data() == nullptr, row.nullData);
        EXPECT_TRUE(allZero(*attribute));
    }
}

// attributeCast checks the dynamic class. The type's own class gives a usable pointer, another
// type's class throws std::bad_cast, and null gives null.
TEST(Pkcs11MakeAttribute, MakesTheClassBoundToTheType) {
    auto date = make(AttributeType::StartDate, 0);
    ASSERT_NE(p11::attributeCast<AttributeType::StartDate>(date.get()), nullptr);
    // A zero-length date holds no value instead of an all-zero date.
    EXPECT_FALSE(p11::attributeCast<AttributeType::StartDate>(date.get())->value().has_value());

    auto minLength = make(AttributeType::VendorPinMinLength, 1);
    EXPECT_EQ(p11::attributeCast<AttributeType::VendorPinMinLength>(minLength.get())->value(), 0);
    // Viewing an attribute as another type's class is caught, not misread.
    EXPECT_THROW(p11::attributeCast<AttributeType::VendorPinHistoryDepth>(minLength.get()), std::bad_cast);
    EXPECT_EQ(p11::attributeCast<AttributeType::Label>(nullptr), nullptr);
}

// The message prints the attribute type in decimal: CKA_MODULUS_BITS is 0x121, which is 289.
TEST(Pkcs11MakeAttribute, UnknownTypesAreRejectedWithTheirNumber) {
    CK_ATTRIBUTE modulusBits{CKA_MODULUS_BITS, nullptr, 8};
    try {
        p11::makeAttribute(modulusBits);
        FAIL();
    } catch (const p11::WrongAttributeTypeException& e) {
        EXPECT_STREQ(e.what(), "Wrong PKCS11 attribute type: 289");
    }
    // A type number in the vendor range that no class is bound to is rejected the same way as an
    // unknown standard one.
    CK_ATTRIBUTE vendorUnknown{0x80000001UL, nullptr, 8};
    EXPECT_THROW(p11::makeAttribute(vendorUnknown), p11::WrongAttributeTypeException);
}

// A module may write any non-zero byte for true; the value must still read as
// a proper bool.
TEST(Pkcs11BoolAttribute, AnyNonZeroByteReadsAsTrue) {
    // Writing 2 into the single byte stands for a module that uses a non-zero value other than
    // CK_TRUE.
    auto attribute = make(AttributeType::Sensitive, 1);
    *static_cast<CK_BBOOL*>(attribute->data()) = 2;
    const auto* typed = p11::attributeCast<AttributeType::Sensitive>(attribute.get());
    EXPECT_TRUE(typed->value());
    EXPECT_TRUE(typed->equals(p11::AttributeOf<AttributeType::Sensitive>(true)));
    // A value built from true stores exactly CK_TRUE, so what is handed back to a module is the
    // canonical byte.
    EXPECT_EQ(*static_cast<CK_BBOOL*>(p11::AttributeOf<AttributeType::Sensitive>(true).clone()->data()), CK_TRUE);
}

// Each case is a lambda, so its attributes are built fresh when the row runs and a failure is
// labelled with the row's text.
TEST(Pkcs11Attribute, EqualityNeedsTheSameTypeAndValue) {
    using Id = p11::AttributeOf<AttributeType::Id>;
    using Value = p11::AttributeOf<AttributeType::Value>;
    using EndDate = p11::AttributeOf<AttributeType::EndDate>;
    using Interfaces = p11::AttributeOf<AttributeType::VendorSupportedInterfaces>;
    using Interface = p11::VendorCurrentTokenInterface;
    const std::vector<CK_BYTE> bytes{1, 2, 3};
    struct Row {
        const char* what;
        std::function<bool()> equal;
        bool expected;
    };
    const Row rows[] = {
        {"same bytes, different types", [&] { return Id(bytes).equals(Value(bytes)); }, false},
        {"same buffer", [&] { return Id(bytes).equals(Id(bytes)); }, true},
        {"buffer prefix", [&] { return Id(bytes).equals(Id({1, 2})); }, false},
        {"two empty dates", [] { return EndDate(std::nullopt).equals(EndDate(std::nullopt)); }, true},
        {"empty and held date", [] { return EndDate(std::nullopt).equals(EndDate(date("20240101"))); }, false},
        {"equal dates", [] { return EndDate(date("20240101")).equals(EndDate(date("20240101"))); }, true},
        {"dates a day apart", [] { return EndDate(date("20240101")).equals(EndDate(date("20240102"))); }, false},
        {"labels", [] { return p11::AttributeOf<AttributeType::Label>("a").equals(p11::AttributeOf<AttributeType::Label>("a")); }, true},
        {"interface sets",
         [] {
             // Setting Usb and Nfc one by one is expected to equal the set built from the raw mask
             // 0x21.
             return Interfaces(p11::Flags<Interface>().set(Interface::Usb).set(Interface::Nfc))
                 .equals(Interfaces(p11::Flags<Interface>(0x21)));
         },
         true},
        {"classes", [] {
             using Class = p11::AttributeOf<AttributeType::Class>;
             return Class(p11::ObjectClass::Certificate).equals(Class(p11::ObjectClass::PrivateKey));
         }, false},
    };
    for (const Row& row : rows) EXPECT_EQ(row.equal(), row.expected) << row.what;
}

// Both the constructor and insert keep the first attribute of a type and drop later ones. Here the
// first Token is true, so it stays true after a false is offered.
TEST(Pkcs11Attributes, KeepsTheFirstAttributeOfEachType) {
    using TokenFlag = p11::AttributeOf<AttributeType::Token>;
    p11::Attributes set(TokenFlag(true), TokenFlag(false));
    EXPECT_EQ(set.size(), 1u);
    EXPECT_TRUE(set.get<AttributeType::Token>()->value());

    // insert returns false for a duplicate, whether it is offered as a typed value or as a raw
    // CK_ATTRIBUTE.
    EXPECT_FALSE(set.insert(TokenFlag(false)));
    CK_ATTRIBUTE raw{CKA_TOKEN, nullptr, 1};
    EXPECT_FALSE(set.insert(raw));
    EXPECT_TRUE(set.get<AttributeType::Token>()->value());

    EXPECT_EQ(set.get(AttributeType::Label), nullptr);
    EXPECT_EQ(set.size(), 1u);
    // A raw entry with a bad length is refused before anything is held.
    CK_ATTRIBUTE badLength{CKA_PRIVATE, nullptr, 4};
    // The length is checked while the raw entry is being converted, so the throw leaves the set at
    // one member.
    EXPECT_THROW(set.insert(badLength), p11::WrongAttributeLengthException);
    EXPECT_EQ(set.size(), 1u);
}

// Attributes are inserted out of order: typed, raw with no data, and raw with a length only.
TEST(Pkcs11Attributes, CkArrayIsOrderedByTypeAndPointsIntoTheHeldValues) {
    p11::Attributes set;
    set.insert(p11::AttributeOf<AttributeType::HwFeatureType>(p11::HwFeatureType::VendorTouchFeature));
    set.insert(p11::AttributeOf<AttributeType::Label>("token"));
    set.insert(p11::AttributeOf<AttributeType::Class>(p11::ObjectClass::HwFeature));
    set.insert(CK_ATTRIBUTE{CKA_VALUE, nullptr, 0});
    set.insert(CK_ATTRIBUTE{CKA_START_DATE, nullptr, 8});

    const std::vector<CK_ATTRIBUTE> array = set.toCkAttributes();
    ASSERT_EQ(array.size(), 5u);
    // The array comes out in ascending numeric attribute type, whatever the insertion order was.
    const CK_ATTRIBUTE_TYPE order[] = {CKA_CLASS, CKA_LABEL, CKA_VALUE, CKA_START_DATE, CKA_HW_FEATURE_TYPE};
    for (std::size_t i = 0; i < array.size(); ++i) EXPECT_EQ(array[i].type, order[i]);

    // The class is stored as a CK_ULONG, so its entry reports 8 bytes.
    EXPECT_EQ(*static_cast<CK_ULONG*>(array[0].pValue), CKO_HW_FEATURE);
    EXPECT_EQ(array[0].ulValueLen, 8u);
    EXPECT_EQ(std::string(static_cast<char*>(array[1].pValue), array[1].ulValueLen), "token");
    // A zero-length Value gives a null pointer and length 0, just as it was inserted.
    EXPECT_EQ(array[2].pValue, nullptr);
    EXPECT_EQ(array[2].ulValueLen, 0u);

    // What a module writes through the array lands in the typed values.
    std::memcpy(array[3].pValue, "20301231", 8);
    // The start date was inserted with length 8 and no data; bytes written through array[3].pValue
    // are read back by the typed getter, so the array aliases the held storage instead of holding
    // copies.
    EXPECT_TRUE(set.get<AttributeType::StartDate>()->equals(
        p11::AttributeOf<AttributeType::StartDate>(date("20301231"))));
}

// A clone owns its own bytes: changing the clone's first byte from 9 to 1 leaves the original at
// {9, 9}.
TEST(Pkcs11Attributes, ClonesAreIndependent) {
    p11::AttributeOf<AttributeType::Id> original(std::vector<CK_BYTE>{9, 9});
    auto copy = original.clone();
    static_cast<CK_BYTE*>(copy->data())[0] = 1;
    EXPECT_EQ(original.value(), (std::vector<CK_BYTE>{9, 9}));
    EXPECT_FALSE(copy->equals(original));

    // A set built from an attribute and then moved into another still yields an Id equal to the
    // original.
    p11::Attributes moved(original);
    p11::Attributes target(std::move(moved));
    EXPECT_TRUE(target.get(AttributeType::Id)->equals(original));
}
