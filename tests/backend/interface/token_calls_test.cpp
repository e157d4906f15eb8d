// Token calls of the backend interface on the running backend.
#include "running_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace interface_test {
namespace {

using Backend::UserType;
using AccessLevel = Backend::Types::Token::AccessLevel;

TEST(TokenList, DescribesEveryPresentToken) {
    const auto ids = Backend::getTokenList();
    // Seven ids: the five in rows, the classic key and the clone left without its information
    // object at setup; they come back in ascending order.
    EXPECT_EQ(ids.size(), 7u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));

    const struct {
        std::uint64_t serial;
        const char* label;
        std::uint64_t userRetriesLeft;
    } rows[] = {
        {kFlashKey, "Flash Key", 10},  {kNfcCard, "NFC Card", 10},   {kBluetoothKey, "Bluetooth Key", 0},
        {kTouchKey, "Touch Key", 10},  {kNamedKey, "Named Key", 5},
    };
    // valid collects every id found by serial, so whatever ids hold beyond it is the token that
    // could not be taken in.
    std::vector<Backend::Types::tid_t> valid;
    for (const auto& row : rows) {
        const auto tid = tokenWithSerial(row.serial);
        valid.push_back(tid);
        const auto info = Backend::getTokenInfo(tid);
        EXPECT_EQ(info.label, row.label) << std::hex << row.serial;
        EXPECT_EQ(info.userRetriesLeft, row.userRetriesLeft) << std::hex << row.serial;
    }
    // The classic key is looked up only for its id; its label and retries are not checked here.
    valid.push_back(tokenWithSerial(kClassicKey));

    // The token that could not be taken in is listed but reports a token error.
    std::vector<Backend::Types::tid_t> broken;
    std::ranges::copy_if(ids, std::back_inserter(broken),
                         [&](auto tid) { return std::ranges::find(valid, tid) == valid.end(); });
    // The broken clone cannot be found by serial, since its token info cannot be read, so it is
    // picked out as the one leftover instead.
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_THROW(Backend::getTokenInfo(broken.front()), Backend::TokenErrorException);
    EXPECT_THROW(Backend::getObjectList(broken.front()), Backend::TokenErrorException);
    // Unlike the two calls above, the access level of the broken token reports it as not present
    // rather than as a token error.
    EXPECT_THROW(Backend::getAccessLevel(broken.front()), Backend::TokenNotPresentException);

    // ids is sorted, so its last element plus 1000 lies above every listed id.
    const auto neverHandedOut = ids.back() + 1000;
    EXPECT_THROW(Backend::getTokenInfo(neverHandedOut), Backend::TokenNotPresentException);
    EXPECT_THROW(Backend::getAccessLevel(neverHandedOut), Backend::TokenNotPresentException);
    EXPECT_THROW(Backend::login(neverHandedOut, UserType::User, kUserPin), Backend::TokenNotPresentException);
}

// Each case pairs a user type and its demo PIN with the access level a successful login must then
// report; both Login tests walk the cases in order.
const struct LoginCase {
    UserType user;
    const char* pin;
    AccessLevel level;
} kLogins[] = {{UserType::User, kUserPin, AccessLevel::User}, {UserType::Admin, kAdminPin, AccessLevel::Admin}};

TEST(Login, LogsInAndOutAsUserAndAdmin) {
    const auto tid = tokenWithSerial(kFlashKey);
    for (const auto& login : kLogins) {
        // Each pass starts logged out, which the logout at the end of the previous pass ensures.
        EXPECT_EQ(Backend::getAccessLevel(tid), AccessLevel::NotLoggedIn);
        Backend::login(tid, login.user, login.pin);
        EXPECT_EQ(Backend::getAccessLevel(tid), login.level);
        Backend::logout(tid);
    }
    EXPECT_EQ(Backend::getAccessLevel(tid), AccessLevel::NotLoggedIn);
}

TEST(Login, WrongPinIsRefusedAndCountsDown) {
    const auto tid = tokenWithSerial(kFlashKey);
    // Token info is read afresh on each call, so before and after come from separate reads.
    const auto retriesLeft = [tid](UserType user) {
        const auto info = Backend::getTokenInfo(tid);
        return user == UserType::User ? info.userRetriesLeft : info.adminRetriesLeft;
    };
    for (const auto& login : kLogins) {
        const auto before = retriesLeft(login.user);
        // A wrong PIN costs one retry: with 10 user retries left before, 9 are expected after, and
        // the correct PIN then brings the count back to 10, so the token ends as it started.
        EXPECT_THROW(Backend::login(tid, login.user, "00000000"), Backend::PinIncorrectException);
        EXPECT_EQ(Backend::getAccessLevel(tid), AccessLevel::NotLoggedIn);
        EXPECT_EQ(retriesLeft(login.user), before - 1);
        Backend::login(tid, login.user, login.pin);
        EXPECT_EQ(retriesLeft(login.user), before);
        Backend::logout(tid);
    }
}

TEST(Pins, ChangedPinsReplaceTheOldOnes) {
    const auto tid = tokenWithSerial(kFlashKey);
    const struct {
        UserType loginAs;
        const char* loginPin;
        UserType target;
        const char* oldPin;
        const char* newPin;
    } changes[] = {
        {UserType::User, kUserPin, UserType::User, kUserPin, "24681357"},
        {UserType::Admin, kAdminPin, UserType::Admin, kAdminPin, "13572468"},
        {UserType::Admin, "13572468", UserType::User, "24681357", "11112222"},
    };
    // Each change logs in, sets the target's PIN and then proves the old PIN fails and the new one
    // works. The third row builds on the first two: the admin logs in with the PIN row two set and
    // replaces the user PIN row one set.
    for (const auto& change : changes) {
        Backend::login(tid, change.loginAs, change.loginPin);
        Backend::changePin(tid, change.target, change.newPin);
        Backend::logout(tid);
        EXPECT_THROW(Backend::login(tid, change.target, change.oldPin), Backend::PinIncorrectException);
        Backend::login(tid, change.target, change.newPin);
        Backend::logout(tid);
    }

    Backend::login(tid, UserType::User, "11112222");
    // A user may not change the admin PIN, and with nobody logged in even the user's own PIN
    // change is refused.
    EXPECT_THROW(Backend::changePin(tid, UserType::Admin, "99999999"), Backend::AccessViolationException);
    Backend::logout(tid);
    EXPECT_THROW(Backend::changePin(tid, UserType::User, "99999999"), Backend::NotLoggedInException);

    // The demo PINs again, for whatever runs next in this process.
    Backend::login(tid, UserType::Admin, "13572468");
    // After the third row the user PIN is 11112222; the admin session sets it back without needing
    // to know it.
    Backend::changePin(tid, UserType::Admin, kAdminPin);
    Backend::changePin(tid, UserType::User, kUserPin);
    Backend::logout(tid);
}

TEST(Pins, AdminUnblocksTheBlockedUserPin) {
    const auto tid = tokenWithSerial(kBluetoothKey);
    // The Bluetooth key starts with 0 user retries, as the TokenList rows show, so even the right
    // user PIN is refused as locked; unblocking without an admin login is an access violation.
    EXPECT_THROW(Backend::login(tid, UserType::User, kUserPin), Backend::PinLockedException);
    EXPECT_THROW(Backend::unblockUserPin(tid), Backend::AccessViolationException);

    Backend::login(tid, UserType::Admin, kAdminPin);
    Backend::unblockUserPin(tid);
    Backend::logout(tid);
    const auto info = Backend::getTokenInfo(tid);
    // Unblocking puts the retry count back to its maximum, whatever that maximum is.
    EXPECT_EQ(info.userRetriesLeft, info.userRetriesMax);
    Backend::login(tid, UserType::User, kUserPin);
    EXPECT_EQ(Backend::getAccessLevel(tid), AccessLevel::User);
    Backend::logout(tid);
}

TEST(Label, NewLabelIsReported) {
    const auto tid = tokenWithSerial(kFlashKey);
    Backend::login(tid, UserType::Admin, kAdminPin);
    // Renaming needs the admin login made just before it.
    Backend::setTokenLabel(tid, "Renamed Key");
    EXPECT_EQ(Backend::getTokenInfo(tid).label, "Renamed Key");
    Backend::logout(tid);
}

TEST(PoliciesAndTouch, NeedExactlyTheAdmin) {
    const auto tid = tokenWithSerial(kTouchKey);
    const auto policies = Backend::getPinPoliciesInfo(tid);
    ASSERT_TRUE(policies.has_value());
    ASSERT_TRUE(Backend::getTouchSettings(tid).has_value());

    const std::function<void()> adminOnly[] = {
        [&] { Backend::setPinPolicies(tid, *policies); },
        [&] { Backend::setTouchSettings(tid, Backend::Types::TouchSettings{}); },
        [&] { Backend::forceUserPinChange(tid); },
    };
    // All three calls are refused as not logged in both with no login and with a user login, so a
    // user session is not enough.
    for (const auto& call : adminOnly) EXPECT_THROW(call(), Backend::NotLoggedInException);
    Backend::login(tid, UserType::User, kUserPin);
    for (const auto& call : adminOnly) EXPECT_THROW(call(), Backend::NotLoggedInException);
    Backend::logout(tid);

    // With no login at all, an id above every listed one is refused as not present, so presence is
    // checked before the login.
    const auto gone = Backend::getTokenList().back() + 1000;
    EXPECT_THROW(Backend::setPinPolicies(gone, *policies), Backend::TokenNotPresentException);
    EXPECT_THROW(Backend::setTouchSettings(gone, {}), Backend::TokenNotPresentException);
    EXPECT_THROW(Backend::forceUserPinChange(gone), Backend::TokenNotPresentException);
}

TEST(PoliciesAndTouch, AdminChangesThem) {
    const auto tid = tokenWithSerial(kTouchKey);
    Backend::login(tid, UserType::Admin, kAdminPin);

    // Only two fields of the current policies change, so the comparison below also checks that the
    // untouched fields come back unchanged.
    auto policies = *Backend::getPinPoliciesInfo(tid);
    policies.minPinLength = 10;
    policies.historyDepth = 5;
    Backend::setPinPolicies(tid, policies);
    EXPECT_EQ(Backend::getPinPoliciesInfo(tid), policies);

    const Backend::Types::TouchSettings touch{1, 30, 15};
    Backend::setTouchSettings(tid, touch);
    // All three values given to setTouchSettings must come back unchanged.
    EXPECT_EQ(Backend::getTouchSettings(tid), touch);

    // A token without hardware PIN policies says so.
    const auto classic = tokenWithSerial(kClassicKey);
    EXPECT_FALSE(Backend::getPinPoliciesInfo(classic).has_value());
    EXPECT_FALSE(Backend::getTouchSettings(classic).has_value());
    Backend::login(classic, UserType::Admin, kClassicAdminPin);
    // On the classic key even its admin is refused, with an unsupported-policy error rather than a
    // login error.
    EXPECT_THROW(Backend::setPinPolicies(classic, policies), Backend::HwPinPolicyNotSupportedException);
    EXPECT_THROW(Backend::forceUserPinChange(classic), Backend::HwPinPolicyNotSupportedException);
    Backend::logout(classic);
    // Sessions on two tokens are open at once; each is logged out on its own id.
    Backend::logout(tid);
}

TEST(PoliciesAndTouch, AdminForcesAUserPinChange) {
    const auto tid = tokenWithSerial(kNfcCard);
    Backend::login(tid, UserType::Admin, kAdminPin);
    Backend::forceUserPinChange(tid);
    const auto info = Backend::getTokenInfo(tid);
    EXPECT_TRUE(info.pinExpirySupported);
    EXPECT_TRUE(info.userPinExpired);
    Backend::logout(tid);
}

// The new 8-digit PINs meet the minimum length of 6 set for both; the Format test reads back the
// retry maximums 5 and 7.
Backend::FormatParams formatParams(const char* label) {
    Backend::FormatParams params;
    params.newUserPin = "55556666";
    params.newAdminPin = "77778888";
    params.userPinChangePolicy = 3;
    params.minAdminPinLength = 6;
    params.minUserPinLength = 6;
    params.maxAdminRetries = 5;
    params.maxUserRetries = 7;
    params.label = label;
    return params;
}

TEST(Format, LeavesTheTokenAsAsked) {
    const auto tid = tokenWithSerial(kClassicKey);
    Backend::login(tid, UserType::Admin, kClassicAdminPin);

    // A refused format changes nothing.
    const auto labelBefore = Backend::getTokenInfo(tid).label;
    auto badRetries = formatParams("Bad");
    // Only maxUserRetries differs from the accepted parameters, so the refusal comes from the
    // value 2, and the unchanged label shows nothing was applied.
    badRetries.maxUserRetries = 2;
    EXPECT_THROW(Backend::formatToken(tid, badRetries), Backend::RetriesCountIncorrectException);
    EXPECT_EQ(Backend::getTokenInfo(tid).label, labelBefore);

    Backend::formatToken(tid, formatParams("Formatted"));
    const auto info = Backend::getTokenInfo(tid);
    EXPECT_EQ(info.label, "Formatted");
    EXPECT_EQ(info.adminRetriesMax, 5u);
    EXPECT_EQ(info.userRetriesMax, 7u);
    // Formatting leaves no objects on the token.
    EXPECT_TRUE(Backend::getObjectList(tid).empty());

    Backend::logout(tid);
    // The old admin PIN no longer works after the format; only the new PINs log in.
    EXPECT_THROW(Backend::login(tid, UserType::Admin, kClassicAdminPin), Backend::PinIncorrectException);
    Backend::login(tid, UserType::Admin, "77778888");
    Backend::logout(tid);
    Backend::login(tid, UserType::User, "55556666");
    Backend::logout(tid);
}

TEST(Refresh, ReloadsUnlessTheUserPinMustChange) {
    // A present token that waits for nothing refreshes without error.
    Backend::updateToken(tokenWithSerial(kFlashKey));
    // The User PIN change the NFC card waits for holds the refresh back, quietly.
    Backend::updateToken(tokenWithSerial(kNfcCard));
    // An id above every listed one is refused as not present.
    EXPECT_THROW(Backend::updateToken(Backend::getTokenList().back() + 1000), Backend::TokenNotPresentException);
}

}  // namespace
}  // namespace interface_test
