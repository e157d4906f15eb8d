// Checked calls through a small function table of our own: what reaches the
// entry, and which exception comes back for which return code.
#include "pkcs11/function_list.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace p11 = zorvana::pkcs11;
namespace vendor = zorvana::pkcs11::vendor;

namespace {

// The result every fake entry returns; SetUp puts it back to CKR_OK so a failing code set by one
// test cannot carry into the next.
CK_RV g_result = CKR_OK;
std::vector<CK_ULONG> g_args;  // every argument of the last call, as CK_ULONG
// Byte offset of the extended entry last reached, set by fakeExtended; 0 means no extended entry
// ran, as no entry is placed at offset 0.
std::size_t g_calledOffset = 0;

// The overloads let record flatten handles, counts and pointers into one vector of CK_ULONG; a
// pointer is compared by its address, so expected rows must build their values with the same
// asUlong.
CK_ULONG asUlong(CK_ULONG v) { return v; }
CK_ULONG asUlong(const void* p) { return reinterpret_cast<CK_ULONG>(p); }

template <typename... A>
CK_RV record(A... args) {
    // Assigns rather than appends, so g_args holds only the arguments of the most recent call.
    g_args = {asUlong(args)...};
    return g_result;
}

// Has the exact signature of the standard C_Login entry so it can be stored in the
// CK_FUNCTION_LIST member.
CK_RV fakeLogin(CK_SESSION_HANDLE s, CK_USER_TYPE u, CK_UTF8CHAR_PTR pin, CK_ULONG len) { return record(s, u, pin, len); }

// Every instantiation shares record; the Offset template argument is what tells a test which slot
// of the extended table the call came through.
template <std::size_t Offset, typename... A>
CK_RV fakeExtended(A... args) {
    g_calledOffset = Offset;
    return record(args...);
}

class FunctionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_result = CKR_OK;
        g_args.clear();
        g_calledOffset = 0;
        standard_.C_Login = &fakeLogin;
        // Only these offsets get an entry; every other slot of extended_ stays null, which the
        // missing-entry test relies on.
        put<16>(&fakeExtended<16, CK_SLOT_ID, CK_UTF8CHAR_PTR, CK_ULONG, void*>);
        put<24>(&fakeExtended<24, CK_SLOT_ID, void*>);
        put<32>(&fakeExtended<32, CK_SESSION_HANDLE>);
        put<40>(&fakeExtended<40, CK_SESSION_HANDLE, CK_UTF8CHAR_PTR, CK_ULONG>);
        put<88>(&fakeExtended<88, CK_ULONG>);
        put<96>(&fakeExtended<96, CK_SESSION_HANDLE, CK_UTF8CHAR_PTR, CK_ULONG_PTR>);
        put<160>(&fakeExtended<160, CK_SESSION_HANDLE, CK_ULONG, CK_ULONG_PTR>);
        put<200>(&fakeExtended<200, CK_SLOT_ID, CK_ULONG, CK_ULONG_PTR>);
        put<224>(&fakeExtended<224, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG>);
        put<232>(&fakeExtended<232, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG, CK_ULONG>);
        put<240>(&fakeExtended<240, CK_ULONG, CK_ULONG, CK_ULONG>);
        put<248>(&fakeExtended<248, CK_ULONG, CK_ULONG, CK_ULONG>);
    }

    template <std::size_t Offset, typename Fn>
    void put(Fn fn) {
        // Converts a byte offset into a table index, e.g. offset 40 with 8-byte pointers is entry
        // 5; the static_assert rejects a misaligned offset or one past the table at compile time.
        static_assert(Offset % sizeof(void*) == 0 && Offset < vendor::kExtendedListBytes);
        extended_[Offset / sizeof(void*)] = reinterpret_cast<void*>(fn);
    }

    CK_FUNCTION_LIST standard_{};
    std::array<void*, vendor::kExtendedListEntries> extended_{};
    // list_ only holds the addresses of the two tables, which SetUp fills after it is built;
    // clearing an entry later still changes what a call finds, so entries are read at each call.
    p11::FunctionList list_{&standard_, extended_.data()};
};

}  // namespace

TEST_F(FunctionListTest, StandardEntryPassesArgumentsAndReturnsOnOk) {
    CK_UTF8CHAR pin[] = "1234";
    // Length 4 leaves out the terminating zero of the five-byte array.
    EXPECT_NO_THROW(list_.C_Login(7, CKU_SO, pin, 4));
    EXPECT_EQ(g_args, (std::vector<CK_ULONG>{7, CKU_SO, asUlong(pin), 4}));
    EXPECT_EQ(list_.getFunctionList(), &standard_);
}

TEST_F(FunctionListTest, FailingResultsBecomeTheirExceptions) {
    g_result = CKR_PIN_INCORRECT;
    try {
        list_.C_Login(1, CKU_USER, nullptr, 0);
        FAIL();
    } catch (const p11::PinIncorrectException& e) {
        // 0xA0 is the standard's CKR_PIN_INCORRECT, so the typed exception keeps the raw code.
        EXPECT_EQ(e.code(), 0xA0u);
    }
    g_result = 0x4;  // not a code the thrower knows
    try {
        list_.C_Login(1, CKU_USER, nullptr, 0);
        FAIL();
    } catch (const p11::Pkcs11Exception& e) {
        // An unrecognised result is not carried through: the generic exception reports code 0 and
        // a fixed message.
        EXPECT_EQ(e.code(), 0u);
        EXPECT_STREQ(e.what(), "PKCS11: unknown error");
    }
}

TEST_F(FunctionListTest, MissingEntryIsUnsupportedNotACrash) {
    // C_Logout was never set in standard_, so its null entry must raise
    // FunctionNotSupportedException rather than call through null.
    EXPECT_THROW(list_.C_Logout(1), p11::FunctionNotSupportedException);
    extended_[32 / sizeof(void*)] = nullptr;
    EXPECT_THROW(list_.vendorUnblockUserPin(1), p11::FunctionNotSupportedException);
}

TEST_F(FunctionListTest, VendorMethodsCallTheirOffsets) {
    CK_ULONG value = 1;
    CK_UTF8CHAR text[] = "abc";
    vendor::InitRecord record{};
    struct Row {
        std::size_t offset;
        std::function<void()> call;
        std::vector<CK_ULONG> args;
    };
    const std::vector<Row> rows = {
        {16, [&] { list_.vendorInitToken(3, text, 3, &record); }, {3, asUlong(text), 3, asUlong(&record)}},
        {24, [&] { list_.vendorGetTokenInfoExtended(4, &record); }, {4, asUlong(&record)}},
        {32, [&] { list_.vendorUnblockUserPin(5); }, {5}},
        {40, [&] { list_.vendorSetTokenLabel(6, text, 3); }, {6, asUlong(text), 3}},
        {96, [&] { list_.vendorGetTokenLabel(7, nullptr, &value); }, {7, 0, asUlong(&value)}},
        {160, [&] { list_.vendorSessionOption(8, 6, &value); }, {8, 6, asUlong(&value)}},
        {200, [&] { list_.vendorSlotOption(9, 7, &value); }, {9, 7, asUlong(&value)}},
        {88, [&] { list_.vendorCall88(1); }, {1}},
        {224, [&] { list_.vendorCall224(1, 2, 3, 4, 5, 6); }, {1, 2, 3, 4, 5, 6}},
        {232, [&] { list_.vendorCall232(1, 2, 3, 4, 5); }, {1, 2, 3, 4, 5}},
        {240, [&] { list_.vendorCall240(1, 2, 3); }, {1, 2, 3}},
        {248, [&] { list_.vendorCall248(4, 5, 6); }, {4, 5, 6}},
    };
    // Each row runs twice: with CKR_OK to check offset and arguments, then with a vendor code to
    // check that vendor results map to their own exception.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        // Reset here because the previous row left the vendor code in place.
        g_result = CKR_OK;
        EXPECT_NO_THROW(row.call());
        EXPECT_EQ(g_calledOffset, row.offset);
        EXPECT_EQ(g_args, row.args);
        g_result = vendor::CKR_VENDOR_PIN_IN_HISTORY;
        EXPECT_THROW(row.call(), p11::PinInHistoryException);
    }
}
