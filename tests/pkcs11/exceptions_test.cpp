#include "pkcs11/exceptions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <typeinfo>

namespace p11 = zorvana::pkcs11;

namespace {

// The class name the naming rule gives for a code name: words split at
// underscores, first letter upper case, rest lower case, "Exception" appended.
std::string classNameFor(const std::string& codeName) {
    std::string out;
    bool startOfWord = true;
    for (char c : codeName) {
        if (c == '_') {
            startOfWord = true;
            continue;
        }
        out += startOfWord ? char(std::toupper(c)) : char(std::tolower(c));
        startOfWord = false;
    }
    return out + "Exception";
}

template <typename Expected>
void expectThrows(CK_RV rv, CK_RV expectedCode, const std::string& expectedText) {
    SCOPED_TRACE(expectedText);
    try {
        p11::throwPkcs11Exception(rv);
        FAIL() << "nothing thrown";
    } catch (const Expected& e) {
        EXPECT_EQ(typeid(e), typeid(Expected));
        EXPECT_EQ(e.code(), expectedCode);
        EXPECT_EQ(std::string(e.what()), expectedText);
    } catch (const std::exception& e) {
        FAIL() << "wrong class, what() = " << e.what();
    }
}

}  // namespace

TEST(Pkcs11Exceptions, EveryStandardCodeThrowsItsOwnClass) {
    int rows = 0;
#define ZV_PKCS11_RETURN_CODE(value, NAME, Class)                                           \
    ++rows;                                                                                 \
    EXPECT_EQ(classNameFor(#NAME), #Class "Exception");                                     \
    expectThrows<p11::Class##Exception>(value, value, "PKCS11: CKR_" #NAME);
#include "pkcs11/return_codes.def"
#undef ZV_PKCS11_RETURN_CODE
    EXPECT_EQ(rows, 89);
}

TEST(Pkcs11Exceptions, MakerCodesKeepTheirClassesAndValues) {
    expectThrows<p11::InappropiatePinException>(0x8000000A, 0x8000000A, "PKCS11: CKR_INAPPROPRIATE_PIN");
    expectThrows<p11::PinInHistoryException>(0x8000000B, 0x8000000B, "PKCS11: CKR_PIN_IN_HISTORY");
}

TEST(Pkcs11Exceptions, UnknownValuesCarryZero) {
    for (CK_RV rv : {CK_RV(0x0), CK_RV(0x4), CK_RV(0x111), CK_RV(0x1B5), CK_RV(0x1B9), CK_RV(0x1C3),
                     CK_RV(0x80000001), CK_RV(0x800000A0), CK_RV(~0UL)}) {
        SCOPED_TRACE(rv);
        try {
            p11::throwPkcs11Exception(rv);
            FAIL() << "nothing thrown";
        } catch (const p11::Pkcs11Exception& e) {
            EXPECT_EQ(e.code(), 0u);
            EXPECT_STREQ(e.what(), "PKCS11: unknown error");
        }
    }
}

TEST(Pkcs11Exceptions, AttributeErrorsHaveTheirTexts) {
    const p11::WrongAttributeLengthException length;
    EXPECT_EQ(length.code(), 0u);
    EXPECT_STREQ(length.what(), "Wrong PKCS11 attribute length");

    EXPECT_STREQ(p11::WrongAttributeTypeException(4).what(), "Wrong PKCS11 attribute type: 4");
    const p11::WrongAttributeTypeException vendorType(0x80000001);
    EXPECT_STREQ(vendorType.what(), "Wrong PKCS11 attribute type: 2147483649");
    EXPECT_EQ(vendorType.code(), 0u);

    // Copies own their text.
    const p11::WrongAttributeTypeException copy = vendorType;
    EXPECT_STREQ(copy.what(), "Wrong PKCS11 attribute type: 2147483649");
}

TEST(Pkcs11Exceptions, EveryClassIsCaughtAsTheBaseAndAsStdException) {
    EXPECT_THROW(p11::throwPkcs11Exception(CKR_PIN_INCORRECT), p11::Pkcs11Exception);
    EXPECT_THROW(p11::throwPkcs11Exception(CKR_PIN_INCORRECT), std::exception);
    EXPECT_THROW(p11::throwPkcs11Exception(0x8000000A), std::exception);
    EXPECT_THROW(p11::throwPkcs11Exception(0x4), std::exception);
    EXPECT_THROW(throw p11::WrongAttributeLengthException(), p11::Pkcs11Exception);
    EXPECT_THROW(throw p11::WrongAttributeTypeException(1), std::exception);
}
