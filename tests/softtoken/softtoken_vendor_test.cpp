// The maker's extended entries, addressed by byte offset, against the demo tokens.
#include "softtoken_fixture.h"

#include <cstring>

namespace zvst_test {
namespace {

namespace ti = v::token_info;

using SofttokenVendorTest = SoftTokenTest;

// One row per demo token with the values its extended record must report.
struct ExtendedCase {
    const char* label;
    std::uint64_t flags;
    std::uint64_t userLeft, userMax, adminLeft, adminMax;
    std::uint64_t minUser, minAdmin;
    std::uint64_t totalMemory;
    std::uint64_t vendorClass;
};

TEST_F(SofttokenVendorTest, ExtendedRecordReportsEachDemoToken) {
    // Flag bits 0 and 1 encode the changer and bits 2 and 3 that the Admin and User PINs differ
    // from the defaults. Only Flash Key has 0x80.
    const ExtendedCase cases[] = {
        // changer both, both PINs changed, flash drive
        {"Flash Key", 0x3 | 0x4 | 0x8 | 0x80, 10, 10, 10, 10, 6, 6, 65536, 1},
        {"Bluetooth Key", 0x3 | 0x4 | 0x8, 0, 10, 10, 10, 6, 6, 65536, 1},
        // factory default PINs: bits 2 and 3 clear
        {"<no label>", 0x3, 10, 10, 10, 10, 6, 6, 32768, 2},
        // only the User may change the User PIN (module coding 2 -> flag bit 1)
        {"Named Key", 0x2 | 0x4 | 0x8, 5, 5, 5, 5, 6, 8, 131072, 1},
    };
    for (const ExtendedCase& c : cases) {
        // SCOPED_TRACE puts the token label on any failure inside the loop.
        SCOPED_TRACE(c.label);
        const v::TokenInfoExtended record = extended(slotOf(c.label));
        EXPECT_EQ(record.at(ti::kSizeField), ti::kSize);
        EXPECT_EQ(record.at(ti::kFlags), c.flags);
        EXPECT_EQ(record.at(ti::kUserRetriesLeft), c.userLeft);
        EXPECT_EQ(record.at(ti::kUserRetriesMax), c.userMax);
        EXPECT_EQ(record.at(ti::kAdminRetriesLeft), c.adminLeft);
        EXPECT_EQ(record.at(ti::kAdminRetriesMax), c.adminMax);
        EXPECT_EQ(record.at(ti::kMinUserPinLength), c.minUser);
        EXPECT_EQ(record.at(ti::kMinAdminPinLength), c.minAdmin);
        EXPECT_EQ(record.at(ti::kTotalMemory), c.totalMemory);
        EXPECT_EQ(record.at(ti::kVendorClass), c.vendorClass);
        // Free memory depends on the objects present, so it is only bounded by the total.
        EXPECT_LE(record.at(ti::kFreeMemory), record.at(ti::kTotalMemory));
    }
}

TEST_F(SofttokenVendorTest, ExtendedRecordRefusesAWrongSizeAndBadSlots) {
    const auto call = entry<v::GetTokenInfoExtendedFn>(v::ExtendedOffset::GetTokenInfoExtended);
    const CK_SLOT_ID slot = slotOf("Flash Key");
    v::TokenInfoExtended record{};
    // The caller sets the size field. 255 is not kSize and is refused.
    record.at(ti::kSizeField) = 255;
    EXPECT_EQ(call(slot, &record), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(call(slot, nullptr), CKR_ARGUMENTS_BAD);
    // With the size restored, only the slot id 9999 is wrong.
    record.at(ti::kSizeField) = ti::kSize;
    EXPECT_EQ(call(9999, &record), CKR_SLOT_ID_INVALID);
}

TEST_F(SofttokenVendorTest, FreeMemoryFollowsObjects) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    const std::uint64_t freeBefore = extended(slot).at(ti::kFreeMemory);
    const CK_SESSION_HANDLE session = open(slot);
    CK_OBJECT_CLASS dataClass = CKO_DATA;
    CK_BBOOL yes = CK_TRUE;
    const std::string value(1000, 'x');
    // CKA_TOKEN true stores the object on the token, where it uses token memory.
    CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, dataClass), attr(CKA_TOKEN, yes), attrBytes(CKA_VALUE, value)};
    CK_OBJECT_HANDLE object = 0;
    ASSERT_EQ(f_->C_CreateObject(session, tmpl, 3, &object), CKR_OK);
    // At least 1000 bytes are gone, the value plus any other cost of the object. Destroying it
    // must give back the exact amount.
    EXPECT_LE(extended(slot).at(ti::kFreeMemory), freeBefore - 1000);
    ASSERT_EQ(f_->C_DestroyObject(session, object), CKR_OK);
    EXPECT_EQ(extended(slot).at(ti::kFreeMemory), freeBefore);
}

TEST_F(SofttokenVendorTest, LabelIsSetAndReadWithASizeQuery) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    const CK_SESSION_HANDLE session = open(slot);
    const auto setLabel = entry<v::SetTokenLabelFn>(v::ExtendedOffset::SetTokenLabel);
    const auto getLabel = entry<v::GetTokenLabelFn>(v::ExtendedOffset::GetTokenLabel);
    std::string label = "Renamed token";
    // Renaming needs a login.
    EXPECT_EQ(setLabel(session, reinterpret_cast<CK_UTF8CHAR_PTR>(label.data()), label.size()), CKR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(login(session, CKU_USER, kUserPin), CKR_OK);
    ASSERT_EQ(setLabel(session, reinterpret_cast<CK_UTF8CHAR_PTR>(label.data()), label.size()), CKR_OK);

    CK_ULONG length = 0;
    // A null buffer asks only for the length, which comes back in length.
    ASSERT_EQ(getLabel(session, nullptr, &length), CKR_OK);
    EXPECT_EQ(length, label.size());
    std::string small(4, ' ');
    CK_ULONG smallLength = small.size();
    // A 4-byte buffer is too small for the 13 characters of "Renamed token". The needed length is
    // still written back.
    EXPECT_EQ(getLabel(session, reinterpret_cast<CK_UTF8CHAR_PTR>(small.data()), &smallLength), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(smallLength, label.size());
    std::string read(length, ' ');
    ASSERT_EQ(getLabel(session, reinterpret_cast<CK_UTF8CHAR_PTR>(read.data()), &length), CKR_OK);
    EXPECT_EQ(read, label);
    // A null length pointer is refused even with no buffer.
    EXPECT_EQ(getLabel(session, nullptr, nullptr), CKR_ARGUMENTS_BAD);

    // The change is on the token: the file keeps it and the token information shows it.
    EXPECT_EQ(readTokenJson("flash-key").at("label"), label);
    // The new label is what slotOf now finds.
    EXPECT_EQ(slotOf(label), slot);
}

TEST_F(SofttokenVendorTest, EmptyLabelReadsAsNoLabel) {
    const CK_SESSION_HANDLE session = open(slotOf("<no label>"));
    CK_ULONG length = 0;
    ASSERT_EQ(entry<v::GetTokenLabelFn>(v::ExtendedOffset::GetTokenLabel)(session, nullptr, &length), CKR_OK);
    // An empty label is reported as the text "<no label>", 10 characters.
    EXPECT_EQ(length, std::strlen("<no label>"));
}

// Option 7 reports a token's PIN-change state: OK, PIN expired, or not supported.
TEST_F(SofttokenVendorTest, SlotOption7TellsThePinChangeStateOfEachToken) {
    const auto slotOption = entry<v::SlotOptionFn>(v::ExtendedOffset::SlotOption);
    const std::pair<const char*, CK_RV> cases[] = {
        {"Touch Key", CKR_OK},                      // supported, nothing pending
        {"NFC Card", CKR_PIN_EXPIRED},              // the User must change the PIN
        {"Flash Key", CKR_FUNCTION_NOT_SUPPORTED},  // no such check on this token
    };
    for (const auto& [label, expected] : cases) {
        CK_ULONG value = 1;
        EXPECT_EQ(slotOption(slotOf(label), v::kSlotOptionPinPolicyState, &value), expected) << label;
    }
    CK_ULONG value = 1;
    // 6 is not a slot option here, and a null value pointer is refused as well.
    EXPECT_EQ(slotOption(slotOf("Touch Key"), 6, &value), CKR_ARGUMENTS_BAD);
    EXPECT_EQ(slotOption(slotOf("Touch Key"), v::kSlotOptionPinPolicyState, nullptr), CKR_ARGUMENTS_BAD);
}

TEST_F(SofttokenVendorTest, SessionOption6MakesTheUserChangeThePin) {
    const CK_SLOT_ID slot = slotOf("Touch Key");
    const auto sessionOption = entry<v::SessionOptionFn>(v::ExtendedOffset::SessionOption);
    const auto slotOption = entry<v::SlotOptionFn>(v::ExtendedOffset::SlotOption);
    CK_ULONG one = 1;
    const CK_SESSION_HANDLE session = open(slot);
    // Forcing a PIN change needs a login; a public session is refused.
    EXPECT_EQ(sessionOption(session, v::kSessionOptionForcePinChange, &one), CKR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(login(session, CKU_SO, kAdminPin), CKR_OK);
    ASSERT_EQ(sessionOption(session, v::kSessionOptionForcePinChange, &one), CKR_OK);
    // The demand shows both through slot option 7 and through the standard to-be-changed flag.
    EXPECT_EQ(slotOption(slot, v::kSlotOptionPinPolicyState, &one), CKR_PIN_EXPIRED);
    CK_TOKEN_INFO info{};
    ASSERT_EQ(f_->C_GetTokenInfo(slot, &info), CKR_OK);
    EXPECT_TRUE(info.flags & CKF_USER_PIN_TO_BE_CHANGED);

    // The User changes the PIN; the demand is met.
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    ASSERT_EQ(login(session, CKU_USER, kUserPin), CKR_OK);
    ASSERT_EQ(setPin(session, "24681357"), CKR_OK);
    // Once the User changes the PIN, slot option 7 reports OK again.
    EXPECT_EQ(slotOption(slot, v::kSlotOptionPinPolicyState, &one), CKR_OK);

    // A token without the check refuses the option.
    const CK_SESSION_HANDLE other = open(slotOf("Flash Key"));
    ASSERT_EQ(login(other, CKU_SO, kAdminPin), CKR_OK);
    // Flash Key lacks the check, so the option is not supported there even for the SO.
    EXPECT_EQ(sessionOption(other, v::kSessionOptionForcePinChange, &one), CKR_FUNCTION_NOT_SUPPORTED);
}

// Each unused entry, called by its offset, answers not supported whatever arguments it gets.
TEST_F(SofttokenVendorTest, UnusedEntriesAnswerNotSupported) {
    EXPECT_EQ(entry<v::Unused1Fn>(v::ExtendedOffset::Unused88)(0), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(entry<v::Unused6Fn>(v::ExtendedOffset::Unused224)(0, 0, 0, 0, 0, 0), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(entry<v::Unused5Fn>(v::ExtendedOffset::Unused232)(0, 0, 0, 0, 0), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(entry<v::Unused3Fn>(v::ExtendedOffset::Unused240)(0, 0, 0), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(entry<v::Unused3Fn>(v::ExtendedOffset::Unused248)(0, 0, 0), CKR_FUNCTION_NOT_SUPPORTED);
}

TEST_F(SofttokenVendorTest, ExtendedEntriesNeedAnInitialisedModule) {
    // After C_Finalize, the entries are still reached through their addresses, but they report the
    // module as not initialised.
    ASSERT_EQ(f_->C_Finalize(nullptr), CKR_OK);
    v::TokenInfoExtended record{};
    record.at(ti::kSizeField) = ti::kSize;
    EXPECT_EQ(entry<v::GetTokenInfoExtendedFn>(v::ExtendedOffset::GetTokenInfoExtended)(1, &record),
              CKR_CRYPTOKI_NOT_INITIALIZED);
    CK_ULONG one = 1;
    EXPECT_EQ(entry<v::SlotOptionFn>(v::ExtendedOffset::SlotOption)(1, 7, &one), CKR_CRYPTOKI_NOT_INITIALIZED);
    ASSERT_EQ(initialize(), CKR_OK);
}

}  // namespace
}  // namespace zvst_test
