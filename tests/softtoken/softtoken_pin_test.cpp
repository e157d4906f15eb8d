// The PIN state machine: logins and counters, PIN changes and their rules,
// unblocking and formatting.
#include "softtoken_fixture.h"

namespace zvst_test {
namespace {

namespace ti = v::token_info;

using SofttokenPinTest = SoftTokenTest;

// Named Key allows five User attempts, so four wrong PINs take the counter from 5 down to 1 (4, 3,
// 2, 1 are checked in turn). With one attempt left the final-try flag must show, and the fifth
// wrong PIN leaves 0.
TEST_F(SofttokenPinTest, WrongPinsCountDownThenLock) {
    const CK_SLOT_ID slot = slotOf("Named Key");  // five User attempts
    const CK_SESSION_HANDLE session = open(slot);
    // Each pass checks that one wrong login lowers the counter by exactly one. After the fourth
    // pass a single attempt remains.
    for (std::uint64_t left = 4; left > 0; --left) {
        EXPECT_EQ(login(session, CKU_USER, "00000000"), CKR_PIN_INCORRECT);
        EXPECT_EQ(extended(slot).at(ti::kUserRetriesLeft), left);
    }
    CK_TOKEN_INFO info{};
    ASSERT_EQ(f_->C_GetTokenInfo(slot, &info), CKR_OK);
    EXPECT_TRUE(info.flags & CKF_USER_PIN_FINAL_TRY);
    EXPECT_EQ(login(session, CKU_USER, "00000000"), CKR_PIN_INCORRECT);
    // The failed final try reports a wrong PIN, not a locked one. Only the next login reports the
    // lock.
    EXPECT_EQ(extended(slot).at(ti::kUserRetriesLeft), 0u);
    // Locked: even the right PIN is refused, and the lock persists.
    EXPECT_EQ(login(session, CKU_USER, kUserPin), CKR_PIN_LOCKED);
    // This reads the stored token file directly, under userPin.retriesLeft, rather than going
    // through the module.
    EXPECT_EQ(readTokenJson("named-key").at("userPin").at("retriesLeft"), 0);
}

// A wrong Admin PIN takes Flash Key from 10 to 9. The right one restores the full 10 rather than
// adding one back, so earlier failures do not carry over a successful login.
TEST_F(SofttokenPinTest, RightPinResetsTheCounter) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    const CK_SESSION_HANDLE session = open(slot);
    EXPECT_EQ(login(session, CKU_SO, "00000000"), CKR_PIN_INCORRECT);
    EXPECT_EQ(extended(slot).at(ti::kAdminRetriesLeft), 9u);
    EXPECT_EQ(login(session, CKU_SO, kAdminPin), CKR_OK);
    EXPECT_EQ(extended(slot).at(ti::kAdminRetriesLeft), 10u);
}

TEST_F(SofttokenPinTest, LoginStatesFollowPkcs11) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    const CK_SESSION_HANDLE rw = open(slot);
    const CK_SESSION_HANDLE ro = open(slot, CKF_SERIAL_SESSION);
    CK_SESSION_INFO info{};
    ASSERT_EQ(f_->C_GetSessionInfo(ro, &info), CKR_OK);
    // A read-only session with no login yet is in the public read-only state.
    EXPECT_EQ(info.state, CKS_RO_PUBLIC_SESSION);

    // The SO login is refused while any read-only session is open on the token, even though the
    // login is attempted from the read-write session.
    EXPECT_EQ(login(rw, CKU_SO, kAdminPin), CKR_SESSION_READ_ONLY_EXISTS);
    ASSERT_EQ(login(rw, CKU_USER, kUserPin), CKR_OK);
    ASSERT_EQ(f_->C_GetSessionInfo(ro, &info), CKR_OK);
    EXPECT_EQ(info.state, CKS_RO_USER_FUNCTIONS);  // login belongs to the token, not the session
    // The User is already logged in for the token, so a second User login from another session is
    // refused. An SO login is refused because a different user holds the token.
    EXPECT_EQ(login(ro, CKU_USER, kUserPin), CKR_USER_ALREADY_LOGGED_IN);
    EXPECT_EQ(login(ro, CKU_SO, kAdminPin), CKR_USER_ANOTHER_ALREADY_LOGGED_IN);
    // The user type 7 is rejected as invalid even while the User is logged in.
    EXPECT_EQ(login(ro, 7, kUserPin), CKR_USER_TYPE_INVALID);

    ASSERT_EQ(f_->C_Logout(rw), CKR_OK);
    // A second logout is an error rather than a no-op.
    EXPECT_EQ(f_->C_Logout(rw), CKR_USER_NOT_LOGGED_IN);
    // The read-only session must be closed first, since an open one blocks the SO login (see the
    // refusal above).
    ASSERT_EQ(f_->C_CloseSession(ro), CKR_OK);
    ASSERT_EQ(login(rw, CKU_SO, kAdminPin), CKR_OK);
    ASSERT_EQ(f_->C_GetSessionInfo(rw, &info), CKR_OK);
    EXPECT_EQ(info.state, CKS_RW_SO_FUNCTIONS);
    CK_SESSION_HANDLE refused = 0;
    // While the SO is logged in, no read-only session may be opened on the token.
    EXPECT_EQ(f_->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &refused), CKR_SESSION_READ_WRITE_SO_EXISTS);

    // Closing the last session logs out.
    ASSERT_EQ(f_->C_CloseSession(rw), CKR_OK);
    const CK_SESSION_HANDLE again = open(slot);
    ASSERT_EQ(f_->C_GetSessionInfo(again, &info), CKR_OK);
    // The new session starts public, which shows the SO login ended with the last session.
    EXPECT_EQ(info.state, CKS_RW_PUBLIC_SESSION);
}

TEST_F(SofttokenPinTest, SetPinWithEmptyOldPinChangesTheLoggedInUsersPin) {
    // "30719602" is the default User PIN and "59260417" the default Admin PIN, as the
    // format-with-defaults test below also uses them.
    const CK_SLOT_ID slot = slotOf("<no label>");  // still at the factory default PINs
    EXPECT_EQ(extended(slot).at(ti::kFlags) & (ti::kFlagAdminPinChanged | ti::kFlagUserPinChanged), 0u);
    const CK_SESSION_HANDLE session = open(slot);
    // With no one logged in, there is no PIN to change, so the call is refused.
    EXPECT_EQ(setPin(session, "11112222"), CKR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(login(session, CKU_USER, "30719602"), CKR_OK);
    ASSERT_EQ(setPin(session, "11112222"), CKR_OK);
    // Only the User's changed bit is set; the Admin bit stays clear.
    EXPECT_EQ(extended(slot).at(ti::kFlags) & (ti::kFlagAdminPinChanged | ti::kFlagUserPinChanged),
              ti::kFlagUserPinChanged);
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    // The old PIN now counts as a wrong PIN.
    EXPECT_EQ(login(session, CKU_USER, "30719602"), CKR_PIN_INCORRECT);
    ASSERT_EQ(login(session, CKU_USER, "11112222"), CKR_OK);

    // Back to the default value: the flag says default again.
    ASSERT_EQ(setPin(session, "30719602"), CKR_OK);
    // The changed bit tracks whether the PIN differs from the default, not whether it was ever
    // changed: setting the default again clears it.
    EXPECT_EQ(extended(slot).at(ti::kFlags) & ti::kFlagUserPinChanged, 0u);

    // The Admin's own PIN, likewise.
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    ASSERT_EQ(login(session, CKU_SO, "59260417"), CKR_OK);
    ASSERT_EQ(setPin(session, "99887766"), CKR_OK);
    // When the SO is logged in, the same call changes the Admin PIN and sets the Admin's changed
    // bit.
    EXPECT_EQ(extended(slot).at(ti::kFlags) & ti::kFlagAdminPinChanged, ti::kFlagAdminPinChanged);
}

// Passing the real old PIN lets C_SetPIN work from a public session. A wrong old PIN spends a User
// attempt, just like a failed login.
TEST_F(SofttokenPinTest, SetPinWithTheOldPinNeedsNoLoginAndCountsWrongOldPins) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    const CK_SESSION_HANDLE session = open(slot);
    std::string wrong = "00000000", right = kUserPin, next = "13572468";
    // The old PIN is taken by non-const reference so that data() yields the writable pointer that
    // the cast needs.
    const auto change = [&](std::string& old) {
        return f_->C_SetPIN(session, reinterpret_cast<CK_UTF8CHAR_PTR>(old.data()), old.size(),
                            reinterpret_cast<CK_UTF8CHAR_PTR>(next.data()), next.size());
    };
    EXPECT_EQ(change(wrong), CKR_PIN_INCORRECT);
    // 10 becomes 9, so the old PIN was checked against the User PIN.
    EXPECT_EQ(extended(slot).at(ti::kUserRetriesLeft), 9u);
    EXPECT_EQ(change(right), CKR_OK);
    // Logging in with the new PIN proves that the change reached the User PIN.
    EXPECT_EQ(login(session, CKU_USER, next), CKR_OK);
    const CK_SESSION_HANDLE ro = open(slot, CKF_SERIAL_SESSION);
    // The User is logged in for the token (see the login above), yet a read-only session still may
    // not change the PIN.
    EXPECT_EQ(setPin(ro, "24682468"), CKR_SESSION_READ_ONLY);
}

TEST_F(SofttokenPinTest, NewPinLengthIsChecked) {
    // Admin minimum 8: seven characters are refused, 33 exceed the accepted maximum, and exactly
    // eight pass.
    const CK_SESSION_HANDLE session = open(slotOf("Named Key"));  // Admin minimum 8, User minimum 6
    ASSERT_EQ(login(session, CKU_SO, kAdminPin), CKR_OK);
    // With the SO logged in, setPin changes the Admin PIN, so the Admin minimum of 8 applies.
    EXPECT_EQ(setPin(session, "1234567"), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(setPin(session, std::string(33, '7')), CKR_PIN_LEN_RANGE);
    EXPECT_EQ(setPin(session, "12345670"), CKR_OK);
}

TEST_F(SofttokenPinTest, WhoMayChangeTheUserPinIsEnforced) {
    // Named Key: only the User may change the User PIN.
    const CK_SESSION_HANDLE session = open(slotOf("Named Key"));
    ASSERT_EQ(login(session, CKU_SO, kAdminPin), CKR_OK);
    std::string pin = "55554444";
    // On a token where only the User may change the User PIN, the SO cannot set it through
    // C_InitPIN.
    EXPECT_EQ(f_->C_InitPIN(session, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()), pin.size()), CKR_ACTION_PROHIBITED);
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    ASSERT_EQ(login(session, CKU_USER, kUserPin), CKR_OK);
    EXPECT_EQ(setPin(session, pin), CKR_OK);

    // After a format giving the change to the Admin alone, the User may not.
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    // The stored file is edited to stand for a format that hands the change to the Admin. The
    // session keeps working on the edited token.
    nlohmann::json token = readTokenJson("named-key");
    token["userPinChanger"] = v::init_record::kChangerAdmin;
    writeTokenJson("named-key", token);
    ASSERT_EQ(login(session, CKU_USER, pin), CKR_OK);
    // The login still works, but the User's own change is now refused.
    EXPECT_EQ(setPin(session, "66665555"), CKR_ACTION_PROHIBITED);
    // The two low flag bits encode who may change the User PIN. With Admin-only, just the Admin
    // bit remains.
    EXPECT_EQ(extended(slotOf("Named Key")).at(ti::kFlags) & 0x3, ti::kFlagAdminMayChangeUserPin);
}

TEST_F(SofttokenPinTest, AdminSetsTheUserPinAndUnblocksIt) {
    // Bluetooth Key's User counter is at 0, so even the right PIN reports the lock.
    const CK_SLOT_ID slot = slotOf("Bluetooth Key");  // User PIN blocked
    const CK_SESSION_HANDLE session = open(slot);
    EXPECT_EQ(login(session, CKU_USER, kUserPin), CKR_PIN_LOCKED);
    const auto unblock = entry<v::UnblockUserPinFn>(v::ExtendedOffset::UnblockUserPin);
    // The unblock entry needs an SO login; a public session is refused.
    EXPECT_EQ(unblock(session), CKR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(login(session, CKU_SO, kAdminPin), CKR_OK);
    ASSERT_EQ(unblock(session), CKR_OK);
    // Unblocking restores the full 10 User attempts.
    EXPECT_EQ(extended(slot).at(ti::kUserRetriesLeft), 10u);

    std::string pin = "20202020";
    // The SO sets a fresh User PIN with C_InitPIN, which replaces kUserPin.
    ASSERT_EQ(f_->C_InitPIN(session, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()), pin.size()), CKR_OK);
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    EXPECT_EQ(login(session, CKU_USER, kUserPin), CKR_PIN_INCORRECT);
    EXPECT_EQ(login(session, CKU_USER, pin), CKR_OK);
    // C_InitPIN needs the SO. A User login is reported as not logged in.
    EXPECT_EQ(f_->C_InitPIN(session, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()), pin.size()), CKR_USER_NOT_LOGGED_IN);
}

// The cases run in order on one session, so each accepted PIN becomes current and enters the
// history. Refused ones change nothing. With history 3 holding the current PIN: after "abcdefg1"
// and "abcdefg2" it holds 12345678, g1 and g2. After "abcdefg3" it holds g1, g2 and g3, so
// 12345678 is free again.
TEST_F(SofttokenPinTest, PinPolicyRefusesInappropriatePinsAndHistory) {
    // Touch Key: minimum 8, a digit, no single repeated character, no default PIN, history 3.
    const CK_SESSION_HANDLE session = open(slotOf("Touch Key"));
    ASSERT_EQ(login(session, CKU_USER, kUserPin), CKR_OK);
    const std::pair<const char*, CK_RV> cases[] = {
        {"1234567", v::CKR_VENDOR_INAPPROPRIATE_PIN},   // shorter than the policy's minimum
        {"abcdefgh", v::CKR_VENDOR_INAPPROPRIATE_PIN},  // no digit
        {"77777777", v::CKR_VENDOR_INAPPROPRIATE_PIN},  // one repeated character
        {"30719602", v::CKR_VENDOR_INAPPROPRIATE_PIN},  // the factory default
        {"12345678", v::CKR_VENDOR_PIN_IN_HISTORY},     // the PIN in use
        {"abcdefg1", CKR_OK},
        {"abcdefg2", CKR_OK},
        {"12345678", v::CKR_VENDOR_PIN_IN_HISTORY},     // two changes ago
        {"abcdefg3", CKR_OK},
        {"12345678", CKR_OK},                           // three changes ago: out of the history
    };
    // Streaming the PIN into the assertion names the failing case.
    for (const auto& [pin, expected] : cases) EXPECT_EQ(setPin(session, pin), expected) << pin;
}

TEST_F(SofttokenPinTest, PinPolicyObjectIsWrittenByTheAdminOnly) {
    const CK_SESSION_HANDLE session = open(slotOf("Touch Key"));
    CK_OBJECT_CLASS hw = CKO_HW_FEATURE;
    CK_HW_FEATURE_TYPE policyType = v::CKH_VENDOR_PIN_POLICY;
    CK_HW_FEATURE_TYPE touchType = v::CKH_VENDOR_TOUCH;
    // The policy and touch objects are hardware-feature objects, found by class and feature type.
    // Touch Key has exactly one of each.
    const auto policy = find(session, {attr(CKA_CLASS, hw), attr(CKA_HW_FEATURE_TYPE, policyType)});
    const auto touch = find(session, {attr(CKA_CLASS, hw), attr(CKA_HW_FEATURE_TYPE, touchType)});
    ASSERT_EQ(policy.size(), 1u);
    ASSERT_EQ(touch.size(), 1u);

    unsigned char minLength = 10;
    // The minimum length is written as a single byte. The same attribute with a CK_ULONG-sized
    // value is refused further down.
    CK_ATTRIBUTE write[] = {attr(v::CKA_VENDOR_PIN_MIN_LENGTH, minLength)};
    ASSERT_EQ(login(session, CKU_USER, kUserPin), CKR_OK);
    // The User cannot write the policy; only an SO login counts.
    EXPECT_EQ(f_->C_SetAttributeValue(session, policy[0], write, 1), CKR_USER_NOT_LOGGED_IN);
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    ASSERT_EQ(login(session, CKU_SO, kAdminPin), CKR_OK);
    ASSERT_EQ(f_->C_SetAttributeValue(session, policy[0], write, 1), CKR_OK);

    CK_ULONG badMode = 2, goodMode = 0;
    CK_ATTRIBUTE bad[] = {attr(v::CKA_VENDOR_TOUCH_SETTING_1, badMode)};
    CK_ATTRIBUTE good[] = {attr(v::CKA_VENDOR_TOUCH_SETTING_1, goodMode)};
    // Touch setting 0 is accepted and 2 is not.
    EXPECT_EQ(f_->C_SetAttributeValue(session, touch[0], bad, 1), CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(f_->C_SetAttributeValue(session, touch[0], good, 1), CKR_OK);
    CK_ULONG wrongSize = 10;
    CK_ATTRIBUTE oversized[] = {attr(v::CKA_VENDOR_PIN_MIN_LENGTH, wrongSize)};
    // The value 10 is fine, but its CK_ULONG width is not, so the size of the value is checked as
    // well.
    EXPECT_EQ(f_->C_SetAttributeValue(session, policy[0], oversized, 1), CKR_ATTRIBUTE_VALUE_INVALID);

    // The new minimum now applies to the User PIN.
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    ASSERT_EQ(login(session, CKU_USER, kUserPin), CKR_OK);
    // The minimum is now 10: nine characters are refused and ten pass, both with a digit as the
    // policy asks.
    EXPECT_EQ(setPin(session, "abcdefg12"), v::CKR_VENDOR_INAPPROPRIATE_PIN);
    EXPECT_EQ(setPin(session, "abcdefg123"), CKR_OK);

    // A policy object that is not modifiable stays as it is.
    const CK_SESSION_HANDLE flash = open(slotOf("Flash Key"));
    ASSERT_EQ(login(flash, CKU_SO, kAdminPin), CKR_OK);
    const auto locked = find(flash, {attr(CKA_CLASS, hw), attr(CKA_HW_FEATURE_TYPE, policyType)});
    ASSERT_EQ(locked.size(), 1u);
    // Flash Key's policy object refuses writes even from the SO.
    EXPECT_EQ(f_->C_SetAttributeValue(flash, locked[0], write, 1), CKR_ACTION_PROHIBITED);
}

// The 112-byte format record with its PINs and label kept alive beside it.
struct Format {
    // The strings own the bytes whose addresses go into the record, so they must outlive any call
    // that reads it.
    std::string adminPin = "11223344";
    std::string userPin = "55667788";
    std::string label = "Formatted";
    v::InitRecord record{};

    // The constructor sets the User as the only changer, minimum lengths 8 and 7 for Admin and
    // User, and 4 and 6 attempts.
    Format() {
        record.size = v::init_record::kSize;
        record.userPinChanger = v::init_record::kChangerUser;
        record.minAdminPinLength = 8;
        record.minUserPinLength = 7;
        record.maxAdminRetries = 4;
        record.maxUserRetries = 6;
        point();
    }
    // This takes data() and size() afresh. It must run after any string is reassigned, since the
    // buffer may move and the length change.
    void point() {
        record.adminPin = reinterpret_cast<std::uintptr_t>(adminPin.data());
        record.adminPinLength = adminPin.size();
        record.userPin = reinterpret_cast<std::uintptr_t>(userPin.data());
        record.userPinLength = userPin.size();
        record.label = reinterpret_cast<std::uintptr_t>(label.data());
        record.labelLength = label.size();
    }
};

class SofttokenFormatTest : public SoftTokenTest {
protected:
    // Calling point() here keeps the record in step with PINs reassigned after construction. The
    // pin argument is the current Admin PIN that authorises the format.
    CK_RV format(CK_SLOT_ID slot, const std::string& pin, Format& params) {
        params.point();
        return entry<v::InitTokenFn>(v::ExtendedOffset::InitToken)(
            slot, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin.data())), pin.size(), &params.record);
    }
};

TEST_F(SofttokenFormatTest, FormatAppliesTheRecordAndKeepsHardwareFeatures) {
    const CK_SLOT_ID slot = slotOf("Touch Key");
    const CK_SESSION_HANDLE before = open(slot);
    Format params;
    ASSERT_EQ(format(slot, kAdminPin, params), CKR_OK);
    // Sessions on the formatted token are gone.
    CK_SESSION_INFO info{};
    // Formatting closes the sessions on that token, so the old handle is no longer valid.
    EXPECT_EQ(f_->C_GetSessionInfo(before, &info), CKR_SESSION_HANDLE_INVALID);

    const v::TokenInfoExtended record = extended(slot);
    // The low four bits are the User-only changer bit and both changed bits, since "11223344" and
    // "55667788" are not the defaults.
    EXPECT_EQ(record.at(ti::kFlags) & 0xF, ti::kFlagUserMayChangeUserPin | ti::kFlagAdminPinChanged | ti::kFlagUserPinChanged);
    EXPECT_EQ(record.at(ti::kAdminRetriesMax), 4u);
    // The Admin counter starts full at the record's maximum of 4.
    EXPECT_EQ(record.at(ti::kAdminRetriesLeft), 4u);
    EXPECT_EQ(record.at(ti::kUserRetriesMax), 6u);
    EXPECT_EQ(record.at(ti::kMinAdminPinLength), 8u);
    EXPECT_EQ(record.at(ti::kMinUserPinLength), 7u);
    // Free memory equals total memory, so the three hardware features left over do not count
    // against memory.
    EXPECT_EQ(record.at(ti::kFreeMemory), record.at(ti::kTotalMemory));

    // The token is now found by the record's label.
    const CK_SESSION_HANDLE session = open(slotOf("Formatted"));
    // The old Admin PIN was replaced by the record's one.
    EXPECT_EQ(login(session, CKU_SO, kAdminPin), CKR_PIN_INCORRECT);
    ASSERT_EQ(login(session, CKU_SO, params.adminPin), CKR_OK);
    ASSERT_EQ(f_->C_Logout(session), CKR_OK);
    ASSERT_EQ(login(session, CKU_USER, params.userPin), CKR_OK);
    // Only the three hardware features are left.
    const auto objects = find(session, {});
    // An empty template matches every object visible to the User. Only three remain, each checked
    // to be a hardware feature.
    ASSERT_EQ(objects.size(), 3u);
    for (CK_OBJECT_HANDLE object : objects) {
        CK_OBJECT_CLASS objectClass = 0;
        CK_ATTRIBUTE read[] = {attr(CKA_CLASS, objectClass)};
        ASSERT_EQ(f_->C_GetAttributeValue(session, object, read, 1), CKR_OK);
        EXPECT_EQ(objectClass, CKO_HW_FEATURE);
    }
}

TEST_F(SofttokenFormatTest, FormatWithTheDefaultPinsLeavesTheDefaultFlagsClear) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    Format params;
    // Reassigning the strings is safe because format() calls point() before use.
    params.adminPin = "59260417";
    params.userPin = "30719602";
    ASSERT_EQ(format(slot, kAdminPin, params), CKR_OK);
    // PINs equal to the defaults leave both changed bits clear, the same rule setPin follows.
    EXPECT_EQ(extended(slot).at(ti::kFlags) & (ti::kFlagAdminPinChanged | ti::kFlagUserPinChanged), 0u);
}

TEST_F(SofttokenFormatTest, FormatIsAuthorisedByTheAdminPin) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    Format params;
    EXPECT_EQ(format(slot, "00000000", params), CKR_PIN_INCORRECT);
    // The wrong authorising PIN spends an Admin attempt: 10 becomes 9.
    EXPECT_EQ(extended(slot).at(ti::kAdminRetriesLeft), 9u);
    // Without a PIN only while the Admin PIN is blocked.
    params.record.withoutPin = 1;
    // A format without a PIN is refused while the Admin PIN still has attempts left.
    EXPECT_EQ(format(slot, "", params), CKR_ACTION_PROHIBITED);
    nlohmann::json token = readTokenJson("flash-key");
    // The file is edited to set the Admin counter to 0, blocking the Admin PIN.
    token["adminPin"]["retriesLeft"] = 0;
    writeTokenJson("flash-key", token);
    params.record.withoutPin = 0;
    // Once blocked, even the right Admin PIN cannot authorise a format.
    EXPECT_EQ(format(slot, kAdminPin, params), CKR_PIN_LOCKED);
    params.record.withoutPin = 1;
    ASSERT_EQ(format(slot, "", params), CKR_OK);
    // The record's maximum of 4 becomes the new full Admin counter.
    EXPECT_EQ(extended(slot).at(ti::kAdminRetriesLeft), 4u);
}

TEST_F(SofttokenFormatTest, BadRecordsAreRefusedBeforeAnythingChanges) {
    const CK_SLOT_ID slot = slotOf("Flash Key");
    // Each case builds a fresh Format and spoils one field, so every refusal is due to that field
    // alone.
    const auto refused = [&](void (*spoil)(Format&), CK_RV expected) {
        Format params;
        params.point();
        spoil(params);
        EXPECT_EQ(entry<v::InitTokenFn>(v::ExtendedOffset::InitToken)(
                      slot, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(kAdminPin)), 8, &params.record),
                  expected);
    };
    // The size must equal kSize. Here it is one byte short of the 112-byte record.
    refused([](Format& p) { p.record.size = 111; }, CKR_ARGUMENTS_BAD);
    // Zero is not a valid changer coding.
    refused([](Format& p) { p.record.userPinChanger = 0; }, CKR_ARGUMENTS_BAD);
    refused([](Format& p) { p.record.maxUserRetries = 0; }, CKR_ARGUMENTS_BAD);
    // A null User PIN address is refused.
    refused([](Format& p) { p.record.userPin = 0; }, CKR_ARGUMENTS_BAD);
    // "55667788" has 8 characters, less than the minimum of 9.
    refused([](Format& p) { p.record.minUserPinLength = 9; }, CKR_PIN_LEN_RANGE);  // longer than the new PIN
    refused([](Format& p) { p.record.minAdminPinLength = 0; }, CKR_PIN_LEN_RANGE);
    // A null PIN with a null record is refused too.
    EXPECT_EQ(entry<v::InitTokenFn>(v::ExtendedOffset::InitToken)(slot, nullptr, 0, nullptr), CKR_ARGUMENTS_BAD);
    // Nothing was spent or changed.
    EXPECT_EQ(extended(slot).at(ti::kAdminRetriesLeft), 10u);
    // The label is unchanged, so the token was not formatted.
    EXPECT_EQ(slotOf("Flash Key"), slot);
}

}  // namespace
}  // namespace zvst_test
