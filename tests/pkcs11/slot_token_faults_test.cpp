// Slot and Token against a fake table: what they make of slot and token
// information, when they call the module and when they must not.
#include "fake_module.h"

#include "pkcs11/slot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace p11 = zorvana::pkcs11;
using p11::testing::FakeModule;
using p11::testing::slotInfo;

namespace {

// Blanks the whole fixed-width serialNumber field with spaces, then copies the serial's characters
// over its front with no terminator. The result is the blank-padded layout that token info fields
// use. The serial must fit the field. The function returns CKR_OK so that a fake callback can
// return its result directly.
CK_RV fillSerial(CK_TOKEN_INFO* info, const char* serial) {
    std::memset(info->serialNumber, ' ', sizeof info->serialNumber);
    std::memcpy(info->serialNumber, serial, std::strlen(serial));
    return CKR_OK;
}

// Builds a shared Token bound to slot 5 of the fake table. Its slot info reports a present token
// in a reader named "Reader", so no module call is needed to construct it.
std::shared_ptr<p11::Token> makeToken(FakeModule& fake) {
    return std::make_shared<p11::Token>(fake.functions, 5, slotInfo("Reader", true));
}

}  // namespace

// The reader name comes from the slot description the Token was built with. Each row checks that a
// name with nothing trailing stays exactly as given: an empty name, a full 64-character name,
// leading and inner spaces, and an embedded NUL byte.
TEST(Pkcs11TokenFaults, ReaderNameDropsOnlyTrailingSpaces) {
    FakeModule fake;
    struct Row {
        std::string description;
        std::string expected;
    };
    const Row rows[] = {
        {"Reader 1", "Reader 1"},
        {"", ""},
        {std::string(64, 'x'), std::string(64, 'x')},
        {" inner  spaces", " inner  spaces"},
        {std::string("nul\0", 4), std::string("nul\0", 4)},
    };
    // Each row gets its own Token on slot 1, all sharing the one fake.
    for (const Row& row : rows) {
        p11::Token token(fake.functions, 1, slotInfo(row.description, true));
        EXPECT_EQ(token.getReaderName(), row.expected);
    }
    // No entry in callCounts means that neither construction nor getReaderName reached the module.
    // The name is taken from the CK_SLOT_INFO passed in.
    EXPECT_EQ(fake.callCounts.size(), 0u);
}

TEST(Pkcs11TokenFaults, SerialNumberIsReadOnceAndNotAfterRemoval) {
    FakeModule fake;
    // The callback captures `answer` by reference, so the test can switch the fake between failing
    // and succeeding from one call to the next.
    CK_RV answer = CKR_DEVICE_ERROR;
    fake.getTokenInfo = [&](CK_SLOT_ID, CK_TOKEN_INFO* info) {
        return answer == CKR_OK ? fillSerial(info, "01234567") : answer;
    };
    auto token = makeToken(fake);

    // A failed read caches nothing.
    EXPECT_THROW(token->getSerialNumber(), p11::DeviceErrorException);
    // With the fake now answering CKR_OK, the next read succeeds. The read after it must come from
    // the cache.
    answer = CKR_OK;
    EXPECT_EQ(token->getSerialNumber(), "01234567");
    EXPECT_EQ(token->getSerialNumber(), "01234567");
    // There are two module calls: the failed read and the one successful read. The repeated
    // getSerialNumber did not reach the module.
    EXPECT_EQ(fake.calls("C_GetTokenInfo"), 2);

    // After invalidate, every call tested below must throw before touching the module, even
    // getSerialNumber, whose value is already cached.
    token->invalidate();
    EXPECT_FALSE(token->isValid());
    // The unary plus turns each capture-less lambda into a plain function pointer, so both fit in
    // one initializer list. Each call must throw TokenNotPresentException carrying
    // CKR_TOKEN_NOT_PRESENT.
    for (auto call : {+[](p11::Token& t) { t.getSerialNumber(); }, +[](p11::Token& t) { t.openSession(CKF_RW_SESSION); }}) {
        try {
            call(*token);
            ADD_FAILURE() << "an invalid token answered";
        } catch (const p11::TokenNotPresentException& e) {
            EXPECT_EQ(e.code(), CKR_TOKEN_NOT_PRESENT);
        }
    }
    // These counts are unchanged from before invalidate, which shows that the validity check comes
    // ahead of both the cache and the module call.
    EXPECT_EQ(fake.calls("C_GetTokenInfo"), 2);
    EXPECT_EQ(fake.calls("C_OpenSession"), 0);
}

TEST(Pkcs11TokenFaults, OpenSessionInvalidatesOnlyWhenTheTokenIsGone) {
    FakeModule fake;
    CK_FLAGS openedWith = 0;
    CK_RV answer = CKR_SESSION_COUNT;
    // The fake records the flags it received and writes handle 9 whatever `answer` is, so only the
    // returned code decides success.
    fake.openSession = [&](CK_SLOT_ID, CK_FLAGS flags, CK_SESSION_HANDLE* handle) {
        openedWith = flags;
        *handle = 9;
        return answer;
    };
    auto token = makeToken(fake);

    // A refusal for session count is an ordinary failure: the token stays valid.
    EXPECT_THROW(token->openSession(CKF_RW_SESSION), p11::SessionCountException);
    EXPECT_TRUE(token->isValid());
    answer = CKR_OK;
    { p11::Session session = token->openSession(CKF_RW_SESSION); }
    // The wrapper adds CKF_SERIAL_SESSION to the caller's flags: CKF_RW_SESSION in, both flags
    // out.
    EXPECT_EQ(openedWith, CKF_RW_SESSION | CKF_SERIAL_SESSION);

    answer = CKR_TOKEN_NOT_PRESENT;
    // CKR_TOKEN_NOT_PRESENT is the one answer that also marks the token invalid.
    EXPECT_THROW(token->openSession(CKF_RW_SESSION), p11::TokenNotPresentException);
    EXPECT_FALSE(token->isValid());
    EXPECT_THROW(token->openSession(CKF_RW_SESSION), p11::TokenNotPresentException);
    // The count is three: the session-count refusal, the success, and the not-present answer. The
    // last openSession was refused without a module call.
    EXPECT_EQ(fake.calls("C_OpenSession"), 3);
}

// Each row maps a slot-option return code to the state the wrapper reports. Two answers give a
// state. Unsupported gives an all-zero state instead of an error. Every other code, including
// token-not-present, becomes UserTypeInvalidException.
TEST(Pkcs11TokenFaults, PinPolicyStateFromTheSlotOption) {
    struct Row {
        CK_RV answer;
        std::optional<std::uint16_t> state;  // little-endian view; none: refused
    };
    const Row rows[] = {
        {CKR_OK, 0x100},
        {CKR_PIN_EXPIRED, 0x101},
        {CKR_FUNCTION_NOT_SUPPORTED, 0},
        {CKR_PIN_INCORRECT, std::nullopt},
        {CKR_TOKEN_NOT_PRESENT, std::nullopt},
    };
    for (const Row& row : rows) {
        // Failures are labelled with the row's return code.
        SCOPED_TRACE(row.answer);
        // Each row gets a fresh fake, so the captured option and value never carry over from the
        // previous row.
        FakeModule fake;
        CK_ULONG option = 0, value = 0;
        // The fake records the option number and the value the wrapper passes through the pointer.
        fake.slotOption = [&](CK_SLOT_ID, CK_ULONG o, CK_ULONG_PTR v) {
            option = o;
            value = *v;
            return row.answer;
        };
        auto token = makeToken(fake);
        if (row.state) {
            const p11::PinPolicyState state = token->getPinPolicyState(1);
            std::uint16_t word = 0;
            // The test copies the first two bytes of the state into a 16-bit word, so it can
            // compare raw bytes without naming PinPolicyState's members. On a little-endian host,
            // 0x101 and 0x100 differ only in the first byte.
            std::memcpy(&word, &state, sizeof word);
            EXPECT_EQ(word, *row.state);
        } else {
            try {
                token->getPinPolicyState(1);
                ADD_FAILURE();
            } catch (const p11::UserTypeInvalidException& e) {
                EXPECT_EQ(e.code(), CKR_USER_TYPE_INVALID);
            }
        }
        // These checks run for refused rows too, so the module is asked even when the wrapper then
        // throws. The value read must equal the 1 passed to getPinPolicyState.
        EXPECT_EQ(option, 7u);
        EXPECT_EQ(value, 1u);
    }
}

TEST(Pkcs11SlotFaults, UpdateKeepsMakesOrDropsTheToken) {
    FakeModule fake;
    bool present = false;
    // Slot reads its info through this callback, and the `present` flag decides whether that info
    // reports a token.
    fake.getSlotInfo = [&](CK_SLOT_ID, CK_SLOT_INFO* info) {
        *info = slotInfo("Reader", present);
        return CKR_OK;
    };
    fake.getTokenInfo = [](CK_SLOT_ID, CK_TOKEN_INFO* info) { return fillSerial(info, "AA"); };

    // `present` is still false, so the slot starts with no token.
    p11::Slot slot(fake.functions, 4);
    EXPECT_EQ(slot.getId(), 4u);
    EXPECT_EQ(slot.getToken(), nullptr);
    slot.update(slotInfo("Reader", false));  // nothing held, nothing present
    EXPECT_EQ(slot.getToken(), nullptr);

    // A token appearing makes the Slot create a Token carrying the slot's id, 4.
    slot.update(slotInfo("Reader", true));
    const auto first = slot.getToken();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getSlotId(), 4u);
    EXPECT_EQ(first->getSerialNumber(), "AA");
    slot.update(slotInfo("Reader", true));  // still there: the same object, serial not read again
    EXPECT_EQ(slot.getToken(), first);
    EXPECT_EQ(first->getSerialNumber(), "AA");
    // Across both updates and both serial reads, C_GetTokenInfo ran once.
    EXPECT_EQ(fake.calls("C_GetTokenInfo"), 1);

    // When the token disappears, the Slot drops its Token and also invalidates the object, so
    // anyone still holding `first` sees it as gone.
    slot.update(slotInfo("Reader", false));
    EXPECT_EQ(slot.getToken(), nullptr);
    EXPECT_FALSE(first->isValid());
    // A reinserted token gets a new object, which reads its serial afresh, so the count rises to
    // 2.
    slot.update(slotInfo("Reader", true));
    ASSERT_NE(slot.getToken(), nullptr);
    EXPECT_NE(slot.getToken(), first);
    EXPECT_EQ(slot.getToken()->getSerialNumber(), "AA");
    EXPECT_EQ(fake.calls("C_GetTokenInfo"), 2);
}

// Constructing a Slot queries its slot info. A present token yields a Token at once, and a failing
// query becomes the matching exception.
TEST(Pkcs11SlotFaults, ConstructionReadsTheSlotOrFails) {
    FakeModule fake;
    fake.getSlotInfo = [](CK_SLOT_ID, CK_SLOT_INFO* info) {
        *info = slotInfo("Reader with token", true);
        return CKR_OK;
    };
    // The Token built by the constructor takes its reader name from the slot description.
    EXPECT_EQ(p11::Slot(fake.functions, 1).getToken()->getReaderName(), "Reader with token");
    fake.getSlotInfo = [](CK_SLOT_ID, CK_SLOT_INFO*) { return CKR_SLOT_ID_INVALID; };
    EXPECT_THROW(p11::Slot(fake.functions, 1), p11::SlotIdInvalidException);
}
