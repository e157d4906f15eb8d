/*
 * Checks the backend's exception layer: status codes 1 to 29 each map to one interface exception
 * class whose what() is its row's name, and exceptionConverter rethrows whatever exception is
 * current as such a class, as a critical BackendException, or unchanged. convert runs a thrower,
 * calls the converter from inside the catch block and captures what escapes; expectInterfaceClass
 * and backendCodeOf then rethrow that capture to inspect it. kStatusClasses is looked up by status
 * minus one, so its rows must stay in status order with no gaps.
 */
#include "backend/source/exception_converter.h"
#include "backend/source/exceptions.h"
#include "pkcs11/exceptions.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace p11 = zorvana::pkcs11;

namespace {

// One status code with the exact dynamic type and what() text the matching interface exception
// must have.
struct ClassRow {
    int status;
    std::type_index type;
    std::string text;
};

// ROW(5, PinIncorrect) gives {5, typeid(Backend::PinIncorrectException), "PinIncorrect"}.
#define ROW(status, Name) ClassRow{status, typeid(Backend::Name##Exception), #Name}
const std::vector<ClassRow> kStatusClasses = {
    ROW(1, CriticalError),
    ROW(2, TokenError),
    ROW(3, TokenNotPresent),
    ROW(4, TokenManagerInterruptMonitoring),
    ROW(5, PinIncorrect),
    ROW(6, PinExpired),
    ROW(7, PinLocked),
    ROW(8, PinInHistory),
    ROW(9, PinLenRange),
    ROW(10, PinPolicyViolation),
    ROW(11, DeviceMemoryError),
    ROW(12, AccessViolation),
    ROW(13, NotLoggedIn),
    ROW(14, NotInitialized),
    ROW(15, AlreadyInitialized),
    ROW(16, ObjectNotFound),
    ROW(17, InternalError),
    ROW(18, FileSystemError),
    ROW(19, DecodeError),
    ROW(20, RetriesCountIncorrect),
    ROW(21, Zvpkcs11NotPresent),
    ROW(22, PcscdNotPresent),
    ROW(23, HwPinPolicyNotSupported),
    ROW(24, IncorrectInputData),
    ROW(25, UnsupportedAlgorithm),
    ROW(26, MatchingObjectExist),
    ROW(27, DeviceKeyNotSupported),
    ROW(28, MarvoCspOperationProhibited),
    ROW(29, CryptoProOperationProhibited),
};
#undef ROW

// at() throws std::out_of_range outside 1 to 29; rowFor(30), for example, asks for index 29, one
// past the last row.
const ClassRow& rowFor(int status) {
    return kStatusClasses.at(static_cast<std::size_t>(status - 1));
}

// What leaves the converter when it handles the exception `raise` throws.
template <typename Raise>
std::exception_ptr convert(Raise raise) {
    // The inner catch makes the raised exception current, which the converter, taking no argument,
    // needs; the outer catch keeps whatever the converter throws.
    try {
        try {
            raise();
        } catch (...) {
            Backend::exceptionConverter();
        }
    } catch (...) {
        return std::current_exception();
    }
    // Reached only when the converter returns without throwing.
    return nullptr;
}

// Checks that `converted` is exactly the interface class of `status`.
void expectInterfaceClass(const std::exception_ptr& converted, int status) {
    const ClassRow& expected = rowFor(status);
    try {
        std::rethrow_exception(converted);
    } catch (const Backend::BackendInterfaceException& e) {
        // typeid of the caught reference names the most-derived class, so a subclass of the
        // expected class fails here too.
        EXPECT_EQ(std::type_index(typeid(e)), expected.type) << "got " << e.what();
        EXPECT_EQ(std::string(e.what()), expected.text);
    } catch (...) {
        ADD_FAILURE() << "not an interface exception; expected " << expected.text;
    }
}

int backendCodeOf(const std::exception_ptr& converted) {
    try {
        std::rethrow_exception(converted);
    } catch (const Backend::BackendException& e) {
        return e.code();
    } catch (...) {
    }
    // No status code is -1000, so it marks an exception that is not a BackendException.
    return -1000;
}

}  // namespace

TEST(BackendExceptions, EveryStatusCodeBecomesItsOwnClassDirectlyAndThroughTheConverter) {
    // Also guards rowFor's status-minus-one lookup against a missing or extra row.
    ASSERT_EQ(kStatusClasses.size(), 29u);
    EXPECT_EQ(static_cast<int>(Backend::StatusCode::Success), 0);
    EXPECT_EQ(static_cast<int>(Backend::StatusCode::CryptoProOperationProhibited), 29);
    for (const ClassRow& row : kStatusClasses) {
        SCOPED_TRACE(row.text);
        expectInterfaceClass(convert([&] { Backend::throwInterfaceException(row.status); }), row.status);
        expectInterfaceClass(convert([&] { throw Backend::BackendException(row.status); }), row.status);
    }
}

TEST(BackendExceptions, CodesWithoutAClassAreNotThrownAndConvertToCriticalBackendException) {
    // 0 is Success, -1 lies below the range and 30 one past it: none has a class, so nothing is
    // thrown directly, and the converter turns each into code 1 and logs one line.
    for (int code : {0, -1, 30}) {
        SCOPED_TRACE(code);
        EXPECT_NO_THROW(Backend::throwInterfaceException(code));
        LogCapture log;
        const auto converted = convert([&] { throw Backend::BackendException(code); });
        EXPECT_EQ(backendCodeOf(converted), 1);
        EXPECT_EQ(log.texts(), std::vector<std::string>{"Unknown error in exceptionConverter"});
    }
}

TEST(BackendExceptions, ProhibitedOperationsNameTheForbiddingProvider) {
    // Status 28 must carry provider type 2 and status 29 provider type 1.
    const std::pair<int, int> cases[] = {{28, 2}, {29, 1}};
    for (const auto& [status, providerType] : cases) {
        try {
            Backend::throwInterfaceException(status);
            ADD_FAILURE() << "nothing thrown for " << status;
        } catch (const Backend::OperationProhibitedException& e) {
            EXPECT_EQ(e.providerType(), providerType);
            EXPECT_EQ(std::type_index(typeid(e)), rowFor(status).type);
        }
    }
}

// The catch of std::exception must miss BackendException, while throwInterfaceException(5) must be
// caught as std::exception.
TEST(BackendExceptions, BackendExceptionEscapesStandardHandlersAndInterfaceClassesDoNot) {
    bool caughtAsStandard = false;
    EXPECT_THROW(
        {
            try {
                throw Backend::BackendException(Backend::StatusCode::PinIncorrect);
            } catch (const std::exception&) {
                caughtAsStandard = true;
            }
        },
        Backend::BackendException);
    EXPECT_FALSE(caughtAsStandard);
    EXPECT_THROW(Backend::throwInterfaceException(5), std::exception);
    // A copied BackendException keeps its code.
    const Backend::BackendException copy = Backend::BackendException(7);
    EXPECT_EQ(copy.code(), 7);
}

// Every return code the conversion table names, the maker's two, and the
// ones that look as if they had a class of their own but do not.
TEST(BackendExceptions, Pkcs11ReturnCodesConvertByTheFixedTable) {
    // Each CK_RV with its expected status, checked through statusCodeForReturnCode and through the
    // class the converter makes of the wrapper's exception.
    const std::pair<CK_RV, int> table[] = {
        {0x002, 1},       // CKR_HOST_MEMORY
        {0x003, 3},       // CKR_SLOT_ID_INVALID
        {0x005, 1},       // CKR_GENERAL_ERROR
        {0x031, 11},      // CKR_DEVICE_MEMORY
        {0x032, 3},       // CKR_DEVICE_REMOVED
        {0x082, 16},      // CKR_OBJECT_HANDLE_INVALID
        {0x0A0, 5},       // CKR_PIN_INCORRECT
        {0x0A2, 9},       // CKR_PIN_LEN_RANGE
        {0x0A3, 6},       // CKR_PIN_EXPIRED
        {0x0A4, 7},       // CKR_PIN_LOCKED
        {0x0B3, 3},       // CKR_SESSION_HANDLE_INVALID
        {0x0E0, 3},       // CKR_TOKEN_NOT_PRESENT
        {0x0E1, 3},       // CKR_TOKEN_NOT_RECOGNIZED
        {0x100, 1},       // CKR_USER_ALREADY_LOGGED_IN
        {0x104, 1},       // CKR_USER_ANOTHER_ALREADY_LOGGED_IN
        {0x190, 14},      // CKR_CRYPTOKI_NOT_INITIALIZED
        {0x1B8, 10},      // CKR_PIN_TOO_WEAK
        {0x8000000A, 10}, // the maker's inappropriate PIN
        {0x8000000B, 8},  // the maker's PIN in history
        // No row of their own: token errors.
        {0x0A1, 2},       // CKR_PIN_INVALID
        {0x101, 2},       // CKR_USER_NOT_LOGGED_IN
        {0x191, 2},       // CKR_CRYPTOKI_ALREADY_INITIALIZED
        {0x006, 2},       // CKR_FUNCTION_FAILED
        {0x030, 2},       // CKR_DEVICE_ERROR
        {0x150, 2},       // CKR_BUFFER_TOO_SMALL
        {0x1C3, 2},       // not a v2.40 code
        {0x80000001, 2},  // an unknown vendor code
        {0x000, 2},       // CKR_OK, carried by the wrapper's unknown-error class
    };

    for (const auto& [rv, status] : table) {
        SCOPED_TRACE(testing::Message() << "CK_RV 0x" << std::hex << rv);
        EXPECT_EQ(static_cast<int>(Backend::statusCodeForReturnCode(rv)), status);
        // The lambda takes its own copy of rv.
        expectInterfaceClass(convert([rv = rv] { p11::throwPkcs11Exception(rv); }), status);
    }
}

// Wrapper exceptions that carry no return code still map to status 2.
TEST(BackendExceptions, WrapperErrorsWithoutAReturnCodeAreTokenErrors) {
    expectInterfaceClass(convert([] { throw p11::WrongAttributeLengthException(); }), 2);
    expectInterfaceClass(convert([] { throw p11::WrongAttributeTypeException(0x1234); }), 2);
}

TEST(BackendExceptions, OtherStandardExceptionsBecomeInternalErrorsWithTheirTextLogged) {
    // bad_alloc's what() is set by the library, so the expected log text is taken from a real
    // instance.
    const std::bad_alloc badAlloc;
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { throw std::bad_alloc(); }, badAlloc.what()},
        {[] { throw std::out_of_range("map::at"); }, "map::at"},
    };
    for (const auto& [raise, text] : cases) {
        LogCapture log;
        // Status 17 is InternalError; the original what() is the only log line.
        expectInterfaceClass(convert(raise), 17);
        EXPECT_EQ(log.texts(), std::vector<std::string>{text});
    }
}

// An interface exception is rethrown as it is, a thrown int passes through still holding 42, and
// neither is logged.
TEST(BackendExceptions, InterfaceExceptionsAndForeignTypesPassUnchanged) {
    LogCapture log;
    expectInterfaceClass(convert([] { throw Backend::TokenNotPresentException(); }), 3);
    const auto converted = convert([] { throw 42; });
    try {
        std::rethrow_exception(converted);
    } catch (int value) {
        EXPECT_EQ(value, 42);
    } catch (...) {
        ADD_FAILURE() << "a thrown int was changed";
    }
    EXPECT_TRUE(log.texts().empty());
}
