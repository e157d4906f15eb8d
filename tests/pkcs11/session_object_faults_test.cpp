// Session and Object against a fake table, for what a real module does not
// do on demand: failing closes and searches, unavailable attributes, label
// lengths that change between the two calls.
#include "fake_module.h"

#include "pkcs11/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <optional>

namespace p11 = zorvana::pkcs11;
using p11::AttributeType;
using p11::testing::FakeModule;

// The move leaves first without a session to close, so handle 3 is closed only once.
TEST(Pkcs11SessionFaults, MovedSessionIsClosedOnce) {
    FakeModule fake;
    {
        p11::Session first(fake.functions, 3, CKF_RW_SESSION);
        p11::Session second(std::move(first));
    }
    EXPECT_EQ(fake.calls("C_CloseSession"), 1);
}

TEST(Pkcs11SessionFaults, FailingCloseIsSilent) {
    FakeModule fake;
    // The close fails as it would after finalisation; the destructor must neither throw nor print,
    // yet still call C_CloseSession once.
    fake.closeSession = [](CK_SESSION_HANDLE) { return CKR_CRYPTOKI_NOT_INITIALIZED; };
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW({ p11::Session session(fake.functions, 3, CKF_RW_SESSION); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fake.calls("C_CloseSession"), 1);
}

TEST(Pkcs11SessionFaults, SearchIsAlwaysFinishedOnceStarted) {
    struct Row {
        const char* what;
        CK_RV initResult;
        int failingBatch;  // 0: none
        CK_RV finalResult;
        int expectedFinals;
        std::optional<CK_RV> expectedError;
        // True when a failing C_FindObjectsFinal is expected on stderr instead of as an exception.
        bool finalReported;
    };
    const Row rows[] = {
        {"whole search", CKR_OK, 0, CKR_OK, 1, std::nullopt, false},
        {"second batch fails", CKR_OK, 2, CKR_OK, 1, CKR_DEVICE_ERROR, false},
        {"init fails", CKR_OPERATION_ACTIVE, 0, CKR_OK, 0, CKR_OPERATION_ACTIVE, false},
        {"final fails", CKR_OK, 0, CKR_SESSION_CLOSED, 1, std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeModule fake;
        // Handles 100 to 169; with batches of at most 32 the fake returns 32, 32 and 6, then 0,
        // which ends the search.
        std::vector<CK_OBJECT_HANDLE> handles(70);
        std::iota(handles.begin(), handles.end(), 100);
        std::size_t next = 0;
        int batch = 0;
        fake.findObjectsInit = [&](CK_SESSION_HANDLE, CK_ATTRIBUTE_PTR, CK_ULONG) { return row.initResult; };
        fake.findObjects = [&](CK_SESSION_HANDLE, CK_OBJECT_HANDLE_PTR out, CK_ULONG max, CK_ULONG_PTR count) {
            // Batches count from 1, so failingBatch 2 fails the second call, while 0 never
            // matches.
            if (++batch == row.failingBatch) return CKR_DEVICE_ERROR;
            *count = std::min<CK_ULONG>(max, handles.size() - next);
            std::copy_n(handles.begin() + next, *count, out);
            next += *count;
            return CKR_OK;
        };
        fake.findObjectsFinal = [&](CK_SESSION_HANDLE) { return row.finalResult; };

        p11::Session session(fake.functions, 3, CKF_RW_SESSION);
        testing::internal::CaptureStderr();
        std::vector<p11::Object> found;
        std::optional<CK_RV> error;
        try {
            // An empty template asks for every object.
            found = session.findObjects(p11::Attributes());
        } catch (const p11::Pkcs11Exception& e) {
            error = e.code();
        }
        const std::string reported = testing::internal::GetCapturedStderr();

        EXPECT_EQ(error, row.expectedError);
        // A search that started is finished once even when a batch fails; one whose init failed
        // never calls C_FindObjectsFinal.
        EXPECT_EQ(fake.calls("C_FindObjectsFinal"), row.expectedFinals);
        // A failing final after a good search is printed, not thrown, so the found objects still
        // come back.
        EXPECT_EQ(reported, row.finalReported ? "PKCS11: CKR_SESSION_CLOSED\n" : "");
        if (!row.expectedError) {
            EXPECT_EQ(fake.calls("C_FindObjects"), 4);  // 32, 32, 6, then the empty batch
            ASSERT_EQ(found.size(), handles.size());
            // The objects must keep the module's order across batches.
            for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].getHandle(), handles[i]);
        }
    }
}

namespace {

// Answers length queries like a module holding a label and a sensitive value.
struct AttributeModule {
    // Types the second, value-filling call asked for, in order; they show which requested
    // attributes survived the sizing pass.
    std::vector<CK_ULONG> secondPassTypes;

    CK_RV answer(CK_ATTRIBUTE_PTR array, CK_ULONG count) {
        // The first pass is recognised by an empty request or a null pValue in the first element;
        // any other call wants values copied into the buffers.
        const bool sizing = count == 0 || array[0].pValue == nullptr;
        if (!sizing) {
            for (CK_ULONG i = 0; i < count; ++i) {
                secondPassTypes.push_back(array[i].type);
                if (array[i].type == CKA_LABEL) std::memcpy(array[i].pValue, "key", 3);
                // Writes 2 rather than CK_TRUE, so the test shows that any nonzero byte reads as
                // true.
                if (array[i].type == CKA_SENSITIVE) *static_cast<CK_BBOOL*>(array[i].pValue) = 2;
            }
            return CKR_OK;
        }
        CK_RV rv = CKR_OK;
        for (CK_ULONG i = 0; i < count; ++i) {
            switch (array[i].type) {
            case CKA_LABEL: array[i].ulValueLen = 3; break;
            case CKA_SENSITIVE: array[i].ulValueLen = 1; break;
            case CKA_VALUE:
                array[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
                // CKR_ATTRIBUTE_SENSITIVE overwrites any earlier code, while
                // CKR_ATTRIBUTE_TYPE_INVALID is set only if nothing was, so a request holding both
                // reports the sensitive one.
                rv = CKR_ATTRIBUTE_SENSITIVE;
                break;
            default:
                array[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
                if (rv == CKR_OK) rv = CKR_ATTRIBUTE_TYPE_INVALID;
            }
        }
        return rv;
    }
};

}  // namespace

TEST(Pkcs11ObjectFaults, UnavailableAttributesAreLeftOut) {
    FakeModule fake;
    AttributeModule module;
    fake.getAttributeValue = [&](CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE_PTR a, CK_ULONG n) {
        return module.answer(a, n);
    };
    const p11::Object object(fake.functions, 1, 42);

    // Value is sensitive, Modulus unknown and Label asked twice; two attributes come back, so the
    // duplicate is merged and both unavailable ones are dropped without an exception.
    const p11::Attributes read = object.getAttributes(
        {AttributeType::Value, AttributeType::Label, AttributeType::Sensitive, AttributeType::Label,
         AttributeType::Modulus});
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(read.get(AttributeType::Value), nullptr);
    EXPECT_EQ(read.get<AttributeType::Label>()->value(), "key");
    EXPECT_TRUE(read.get<AttributeType::Sensitive>()->value());
    // The second pass asks only for the available types, each once, in the order first requested.
    EXPECT_EQ(module.secondPassTypes, (std::vector<CK_ULONG>{CKA_LABEL, CKA_SENSITIVE}));
    // One sizing call and one filling call, with no retry after the attribute errors of the first.
    EXPECT_EQ(fake.calls("C_GetAttributeValue"), 2);
}

TEST(Pkcs11ObjectFaults, OtherFailuresAndEmptyRequests) {
    struct Row {
        const char* what;
        std::vector<AttributeType> types;
        CK_RV firstPass;
        CK_ULONG reportedLength;
        int expectedCalls;
        std::optional<CK_RV> expectedError;
    };
    // Even an empty request makes one call; a stale handle's error passes through; a first pass
    // where nothing is available ends with an empty result and no error.
    const Row rows[] = {
        {"nothing requested", {}, CKR_OK, 0, 1, std::nullopt},
        {"stale object", {AttributeType::Label}, CKR_OBJECT_HANDLE_INVALID, 0, 1, CKR_OBJECT_HANDLE_INVALID},
        {"everything unavailable", {AttributeType::Value}, CKR_ATTRIBUTE_SENSITIVE, CK_UNAVAILABLE_INFORMATION, 1,
         std::nullopt},
        // A bool reported 8 bytes wide is not accepted (the attribute error carries 0).
        {"bool of the wrong width", {AttributeType::Private}, CKR_OK, 8, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeModule fake;
        fake.getAttributeValue = [&](CK_SESSION_HANDLE, CK_OBJECT_HANDLE, CK_ATTRIBUTE_PTR a, CK_ULONG n) {
            // Every attribute gets the same length and no value is ever written, so each row must
            // end after this single call.
            for (CK_ULONG i = 0; i < n; ++i) a[i].ulValueLen = row.reportedLength;
            return row.firstPass;
        };
        std::optional<CK_RV> error;
        try {
            // Rows that do not throw must yield an empty result.
            EXPECT_EQ(p11::Object(fake.functions, 1, 42).getAttributes(row.types).size(), 0u);
        } catch (const p11::Pkcs11Exception& e) {
            error = e.code();
        }
        EXPECT_EQ(error, row.expectedError);
        EXPECT_EQ(fake.calls("C_GetAttributeValue"), row.expectedCalls);
    }
}

TEST(Pkcs11SessionFaults, TokenLabelFollowsTheLengthOfTheSecondAnswer) {
    struct Row {
        CK_ULONG firstLength;
        std::string written;
        std::string expected;
    };
    // With 3 offered and abcde written, only abc is copied but 5 is reported, and the result is
    // five bytes with two zeros: its length follows the second answer. The trailing space of the
    // last row is kept.
    const Row rows[] = {
        {0, "", ""},
        {8, "abc", "abc"},
        {3, "abcde", std::string("abc\0\0", 5)},
        {6, "label ", "label "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        FakeModule fake;
        std::vector<CK_ULONG> offeredLengths;
        fake.getTokenLabel = [&](CK_SESSION_HANDLE, CK_UTF8CHAR_PTR buffer, CK_ULONG_PTR length) {
            // Records the length offered on each call: 0 with the null sizing buffer, then the
            // first answer.
            offeredLengths.push_back(*length);
            if (buffer == nullptr) {
                *length = row.firstLength;
                return CKR_OK;
            }
            // Copies no more than the offered buffer holds, yet reports the full length of the
            // text.
            std::memcpy(buffer, row.written.data(), std::min<std::size_t>(*length, row.written.size()));
            *length = row.written.size();
            return CKR_OK;
        };
        p11::Session session(fake.functions, 3, CKF_RW_SESSION);
        EXPECT_EQ(session.getTokenLabel(), row.expected);
        EXPECT_EQ(offeredLengths, (std::vector<CK_ULONG>{0, row.firstLength}));
    }
}
