/*
 * Tests that throwPkcs11Exception turns each PKCS#11 return value into its own exception class,
 * carrying that value as code() and the text "PKCS11: " plus the code name. The expected values
 * and names come from p11-kit's header, and the wrapper's table is expanded from return_codes.def
 * with an X-macro, so the two are compared both ways. Vendor codes keep their value, values
 * outside the table give the base class with code 0, and the attribute exceptions have fixed
 * texts.
 */
#include "pkcs11/exceptions.h"

#include <gtest/gtest.h>

#include <p11-kit/pkcs11.h>

#include <cctype>
#include <iterator>
#include <map>
#include <string>
#include <typeinfo>

namespace p11 = zorvana::pkcs11;

namespace {

// The class name the naming rule gives for a code name: words split at
// underscores, first letter upper case, rest lower case, "Exception" appended.
std::string classNameFor(const std::string& codeName) {
    // For "PIN_LEN_RANGE" the loop gives "PinLenRange", and the function returns
    // "PinLenRangeException". The caller strips "CKR_" first.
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

// Catches Expected and then compares typeid, so a subclass of Expected also fails. Any other
// std::exception is reported with its text.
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

// The standard codes, value and name both as p11-kit's header has them, so a
// wrong number or name in the wrapper's own table shows here.
struct StandardCode {
    CK_RV value;
    const char* name;
};

// Pairs each constant with its own spelling, e.g. CODE(CKR_CANCEL) gives {CKR_CANCEL,
// "CKR_CANCEL"}, so a wrong number and a wrong name are caught separately.
#define CODE(NAME) {NAME, #NAME}
const StandardCode kStandardCodes[] = {
    CODE(CKR_CANCEL), CODE(CKR_HOST_MEMORY), CODE(CKR_SLOT_ID_INVALID), CODE(CKR_GENERAL_ERROR),
    CODE(CKR_FUNCTION_FAILED), CODE(CKR_ARGUMENTS_BAD), CODE(CKR_NO_EVENT), CODE(CKR_NEED_TO_CREATE_THREADS),
    CODE(CKR_CANT_LOCK), CODE(CKR_ATTRIBUTE_READ_ONLY), CODE(CKR_ATTRIBUTE_SENSITIVE),
    CODE(CKR_ATTRIBUTE_TYPE_INVALID), CODE(CKR_ATTRIBUTE_VALUE_INVALID), CODE(CKR_ACTION_PROHIBITED),
    CODE(CKR_DATA_INVALID), CODE(CKR_DATA_LEN_RANGE), CODE(CKR_DEVICE_ERROR), CODE(CKR_DEVICE_MEMORY),
    CODE(CKR_DEVICE_REMOVED), CODE(CKR_ENCRYPTED_DATA_INVALID), CODE(CKR_ENCRYPTED_DATA_LEN_RANGE),
    CODE(CKR_FUNCTION_CANCELED), CODE(CKR_FUNCTION_NOT_PARALLEL), CODE(CKR_FUNCTION_NOT_SUPPORTED),
    CODE(CKR_KEY_HANDLE_INVALID), CODE(CKR_KEY_SIZE_RANGE), CODE(CKR_KEY_TYPE_INCONSISTENT),
    CODE(CKR_KEY_NOT_NEEDED), CODE(CKR_KEY_CHANGED), CODE(CKR_KEY_NEEDED), CODE(CKR_KEY_INDIGESTIBLE),
    CODE(CKR_KEY_FUNCTION_NOT_PERMITTED), CODE(CKR_KEY_NOT_WRAPPABLE), CODE(CKR_KEY_UNEXTRACTABLE),
    CODE(CKR_MECHANISM_INVALID), CODE(CKR_MECHANISM_PARAM_INVALID), CODE(CKR_OBJECT_HANDLE_INVALID),
    CODE(CKR_OPERATION_ACTIVE), CODE(CKR_OPERATION_NOT_INITIALIZED), CODE(CKR_PIN_INCORRECT),
    CODE(CKR_PIN_INVALID), CODE(CKR_PIN_LEN_RANGE), CODE(CKR_PIN_EXPIRED), CODE(CKR_PIN_LOCKED),
    CODE(CKR_SESSION_CLOSED), CODE(CKR_SESSION_COUNT), CODE(CKR_SESSION_HANDLE_INVALID),
    CODE(CKR_SESSION_PARALLEL_NOT_SUPPORTED), CODE(CKR_SESSION_READ_ONLY), CODE(CKR_SESSION_EXISTS),
    CODE(CKR_SESSION_READ_ONLY_EXISTS), CODE(CKR_SESSION_READ_WRITE_SO_EXISTS), CODE(CKR_SIGNATURE_INVALID),
    CODE(CKR_SIGNATURE_LEN_RANGE), CODE(CKR_TEMPLATE_INCOMPLETE), CODE(CKR_TEMPLATE_INCONSISTENT),
    CODE(CKR_TOKEN_NOT_PRESENT), CODE(CKR_TOKEN_NOT_RECOGNIZED), CODE(CKR_TOKEN_WRITE_PROTECTED),
    CODE(CKR_UNWRAPPING_KEY_HANDLE_INVALID), CODE(CKR_UNWRAPPING_KEY_SIZE_RANGE),
    CODE(CKR_UNWRAPPING_KEY_TYPE_INCONSISTENT), CODE(CKR_USER_ALREADY_LOGGED_IN), CODE(CKR_USER_NOT_LOGGED_IN),
    CODE(CKR_USER_PIN_NOT_INITIALIZED), CODE(CKR_USER_TYPE_INVALID), CODE(CKR_USER_ANOTHER_ALREADY_LOGGED_IN),
    CODE(CKR_USER_TOO_MANY_TYPES), CODE(CKR_WRAPPED_KEY_INVALID), CODE(CKR_WRAPPED_KEY_LEN_RANGE),
    CODE(CKR_WRAPPING_KEY_HANDLE_INVALID), CODE(CKR_WRAPPING_KEY_SIZE_RANGE),
    CODE(CKR_WRAPPING_KEY_TYPE_INCONSISTENT), CODE(CKR_RANDOM_SEED_NOT_SUPPORTED), CODE(CKR_RANDOM_NO_RNG),
    CODE(CKR_DOMAIN_PARAMS_INVALID), CODE(CKR_CURVE_NOT_SUPPORTED), CODE(CKR_BUFFER_TOO_SMALL),
    CODE(CKR_SAVED_STATE_INVALID), CODE(CKR_INFORMATION_SENSITIVE), CODE(CKR_STATE_UNSAVEABLE),
    CODE(CKR_CRYPTOKI_NOT_INITIALIZED), CODE(CKR_CRYPTOKI_ALREADY_INITIALIZED), CODE(CKR_MUTEX_BAD),
    CODE(CKR_MUTEX_NOT_LOCKED), CODE(CKR_NEW_PIN_MODE), CODE(CKR_NEXT_OTP),
    // p11-kit has 0x1c3 here; modules return the v2.40 value.
    {0x1B8, "CKR_PIN_TOO_WEAK"},
    CODE(CKR_FUNCTION_REJECTED),
};
#undef CODE

// The wrapper's table by value: the code name and the class it makes.
struct TableRow {
    std::string name;
    std::string className;
    const std::type_info* type;
};

// Each ZV_PKCS11_RETURN_CODE(value, NAME, Class) line in return_codes.def becomes one entry keyed
// by value, holding "CKR_" NAME, the class name with "Exception" appended and that class's typeid.
// emplace keeps the first of two lines with the same value, so a duplicate shrinks the map and
// fails the size check below.
std::map<CK_RV, TableRow> wrapperTable() {
    std::map<CK_RV, TableRow> rows;
#define ZV_PKCS11_RETURN_CODE(value, NAME, Class) \
    rows.emplace(value, TableRow{"CKR_" #NAME, #Class "Exception", &typeid(p11::Class##Exception)});
#include "pkcs11/return_codes.def"
#undef ZV_PKCS11_RETURN_CODE
    return rows;
}

}  // namespace

TEST(Pkcs11Exceptions, EveryStandardCodeThrowsItsOwnClass) {
    const std::map<CK_RV, TableRow> table = wrapperTable();
    // The standard list has 89 codes. Equal sizes plus finding each of the 89 distinct values
    // means the wrapper's table has neither extra nor missing codes.
    EXPECT_EQ(std::size(kStandardCodes), 89u);
    EXPECT_EQ(table.size(), std::size(kStandardCodes));
    for (const StandardCode& code : kStandardCodes) {
        SCOPED_TRACE(code.name);
        const auto row = table.find(code.value);
        ASSERT_NE(row, table.end()) << "no class for " << std::hex << code.value;
        EXPECT_EQ(row->second.name, code.name);
        // Checks the naming rule: substr(4) drops "CKR_", so CKR_PIN_LEN_RANGE must map to
        // PinLenRangeException.
        EXPECT_EQ(classNameFor(std::string(code.name).substr(4)), row->second.className);
        try {
            p11::throwPkcs11Exception(code.value);
            ADD_FAILURE() << "nothing thrown";
        } catch (const p11::Pkcs11Exception& e) {
            // The dynamic type must be exactly the class from the table, not just something
            // derived from Pkcs11Exception.
            EXPECT_EQ(typeid(e), *row->second.type);
            EXPECT_EQ(e.code(), code.value);
            EXPECT_EQ(std::string(e.what()), std::string("PKCS11: ") + code.name);
        }
    }
}

TEST(Pkcs11Exceptions, MakerCodesKeepTheirClassesAndValues) {
    // Vendor codes keep their full value as code(), so callers can still tell them apart.
    expectThrows<p11::InappropiatePinException>(0x8000000A, 0x8000000A, "PKCS11: CKR_INAPPROPRIATE_PIN");
    expectThrows<p11::PinInHistoryException>(0x8000000B, 0x8000000B, "PKCS11: CKR_PIN_IN_HISTORY");
}

TEST(Pkcs11Exceptions, UnknownValuesCarryZero) {
    // Included among the unknown values are 0 (CKR_OK, which still throws), 0x1C3 (p11-kit's value
    // for PIN_TOO_WEAK) and ~0UL. Each gives the base class with code 0.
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
    // Attribute errors carry code 0 because no module return value lies behind them.
    const p11::WrongAttributeLengthException length;
    EXPECT_EQ(length.code(), 0u);
    EXPECT_STREQ(length.what(), "Wrong PKCS11 attribute length");

    EXPECT_STREQ(p11::WrongAttributeTypeException(4).what(), "Wrong PKCS11 attribute type: 4");
    const p11::WrongAttributeTypeException vendorType(0x80000001);
    // The type number is printed in decimal, so 0x80000001 appears as 2147483649.
    EXPECT_STREQ(vendorType.what(), "Wrong PKCS11 attribute type: 2147483649");
    EXPECT_EQ(vendorType.code(), 0u);

    // Copies own their text.
    const p11::WrongAttributeTypeException copy = vendorType;
    EXPECT_STREQ(copy.what(), "Wrong PKCS11 attribute type: 2147483649");
}

// Every mapped class, a vendor one, the unknown case and both attribute exceptions can be caught
// as Pkcs11Exception or as std::exception.
TEST(Pkcs11Exceptions, EveryClassIsCaughtAsTheBaseAndAsStdException) {
    EXPECT_THROW(p11::throwPkcs11Exception(CKR_PIN_INCORRECT), p11::Pkcs11Exception);
    EXPECT_THROW(p11::throwPkcs11Exception(CKR_PIN_INCORRECT), std::exception);
    EXPECT_THROW(p11::throwPkcs11Exception(0x8000000A), std::exception);
    EXPECT_THROW(p11::throwPkcs11Exception(0x4), std::exception);
    EXPECT_THROW(throw p11::WrongAttributeLengthException(), p11::Pkcs11Exception);
    EXPECT_THROW(throw p11::WrongAttributeTypeException(1), std::exception);
}
