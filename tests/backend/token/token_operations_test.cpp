// Token operations through the stand-in: logins and the counters they move,
// PIN changes by every user and target, unblocking, label, forced PIN change,
// PIN policies and touch settings.
#include "tests/backend/log_capture.h"
#include "tests/backend/token/token_fixture.h"

#include "pkcs11/exceptions.h"

#include <atomic>
#include <thread>
#include <vector>

namespace token_test {
namespace {

using Backend::StatusCode;
using Backend::UserType;
using Level = Backend::Types::Token::AccessLevel;

using BackendTokenOperations = StandInTokenTest;

// kNewPin is the PIN that every successful changePin in this file installs, and kWrongPin is the
// one used wherever a login is meant to fail with PinIncorrectException.
constexpr char kNewPin[] = "11112222";
constexpr char kWrongPin[] = "00000000";

// A successful Admin login must refill the Admin counter and cache the (Admin, PIN) pair. Logout
// must empty the cache, and a later User login must cache the User pair instead.
TEST_F(BackendTokenOperations, LoginCachesThePinAndResetsTheCounterLogoutClearsIt) {
    json token = baseToken();
    // The token starts with 5 attempts left, so reading 10 after the login shows the counter was
    // reset rather than read back unchanged.
    token["adminPin"]["retriesLeft"] = 5;
    openToken(token);
    EXPECT_EQ(token_->getInfo().adminRetriesLeft, 5u);

    token_->login(kAdminPin, UserType::Admin);
    EXPECT_EQ(token_->getAccessLevel(), Level::Admin);
    EXPECT_EQ(token_->getInfo().adminRetriesLeft, 10u);
    EXPECT_EQ(cachedPin(), std::pair(UserType::Admin, std::string(kAdminPin)));

    token_->logout();
    EXPECT_EQ(token_->getAccessLevel(), Level::NotLoggedIn);
    EXPECT_EQ(cachedPin(), std::nullopt);

    token_->login(kUserPin, UserType::User);
    EXPECT_EQ(token_->getAccessLevel(), Level::User);
    EXPECT_EQ(cachedPin(), std::pair(UserType::User, std::string(kUserPin)));
}

// A wrong PIN costs only that user type's counter one attempt (10 to 9), and the other counter
// stays at 10. Both are checked, so the backend must re-read both from the token, not only the one
// it tried.
TEST_F(BackendTokenOperations, WrongPinRereadsBothCountersFromTheToken) {
    for (const UserType user : {UserType::User, UserType::Admin}) {
        openToken();
        EXPECT_THROW(token_->login(kWrongPin, user), p11::PinIncorrectException);
        const Backend::Types::Token info = token_->getInfo();
        EXPECT_EQ(info.userRetriesLeft, user == UserType::User ? 9u : 10u);
        EXPECT_EQ(info.adminRetriesLeft, user == UserType::Admin ? 9u : 10u);
        EXPECT_EQ(token_->getAccessLevel(), Level::NotLoggedIn);
        EXPECT_EQ(cachedPin(), std::nullopt);
        // Every pass opens a fresh token, so unloading here keeps the Admin pass from seeing the
        // User pass's decrement.
        unloadModule();
    }
}

// Two ways to reach a locked PIN are checked: the token reports CKR_PIN_LOCKED outright, or the
// last attempt is spent by a wrong PIN and then the right PIN is refused.
TEST_F(BackendTokenOperations, BlockedPinSetsThatCounterToZero) {
    for (const UserType user : {UserType::User, UserType::Admin}) {
        // The enum's integer value labels any failure, since the loop covers both user types.
        SCOPED_TRACE(static_cast<int>(user));
        // The token blocks the PIN while the cache still shows attempts left.
        openToken();
        // The first C_Login is made to return CKR_PIN_LOCKED even though the correct PIN is sent.
        // The counter of 0 therefore has to come from the lock result and not from a decrement.
        hooks_.failCall("C_Login", 1, CKR_PIN_LOCKED);
        EXPECT_THROW(token_->login(user == UserType::User ? kUserPin : kAdminPin, user), p11::PinLockedException);
        Backend::Types::Token info = token_->getInfo();
        EXPECT_EQ(info.userRetriesLeft, user == UserType::User ? 0u : 10u);
        EXPECT_EQ(info.adminRetriesLeft, user == UserType::Admin ? 0u : 10u);
        unloadModule();

        // The last wrong attempt, then the right PIN: the token keeps it blocked.
        json token = baseToken();
        // With one attempt left, the wrong PIN spends it (1 to 0), so the correct PIN that follows
        // must still raise PinLockedException.
        token[user == UserType::User ? "userPin" : "adminPin"]["retriesLeft"] = 1;
        openToken(token);
        EXPECT_THROW(token_->login(kWrongPin, user), p11::PinIncorrectException);
        EXPECT_THROW(token_->login(user == UserType::User ? kUserPin : kAdminPin, user), p11::PinLockedException);
        info = token_->getInfo();
        EXPECT_EQ(user == UserType::User ? info.userRetriesLeft : info.adminRetriesLeft, 0u);
        unloadModule();
    }
}

// Casting 7 yields a UserType that is neither User nor Admin. The conversion must fail with
// InternalError and log its message before any C_Login reaches the module.
TEST_F(BackendTokenOperations, AUserTypeThatIsNeitherUserNorAdminIsAnInternalError) {
    openToken();
    LogCapture log;
    expectStatus([&] { token_->login(kUserPin, static_cast<UserType>(7)); }, StatusCode::InternalError);
    EXPECT_TRUE(log.contains("Can't convert UserType to pkcs11::UserType. Frontend mistake. Bad frontend."));
    EXPECT_EQ(hooks_.callCount("C_Login"), 0u);
}

TEST_F(BackendTokenOperations, WithoutAPinRecordLoginAndLogoutStillWork) {
    openToken();
    // With the fixture's PIN record gone, login, changePin and logout must all still complete and
    // move the access level as usual.
    pinRecord_.reset();  // the Store dropped it
    token_->login(kUserPin, UserType::User);
    EXPECT_EQ(token_->getAccessLevel(), Level::User);
    token_->changePin(kNewPin, UserType::User);
    token_->logout();
    EXPECT_EQ(token_->getAccessLevel(), Level::NotLoggedIn);
}

TEST_F(BackendTokenOperations, ChangePinByWhoIsLoggedInAndTarget) {
    using Cached = std::optional<std::pair<UserType, std::string>>;
    // Each row gives who is logged in (empty means nobody), which PIN is changed, the expected
    // status and log text on failure, the PINs that must work afterwards and what the PIN cache
    // must hold. When the Admin changes the User PIN, the expected cache keeps the Admin pair, so
    // the cache follows the logged-in user, not the target.
    const struct {
        const char* name;
        std::optional<UserType> loggedIn;
        UserType target;
        std::optional<StatusCode> failure;
        const char* logged;
        std::string userPinAfter;
        std::string adminPinAfter;
        Cached cachedAfter;
    } cases[] = {
        {"User sets the User PIN", UserType::User, UserType::User, std::nullopt, nullptr, kNewPin, kAdminPin,
         std::pair(UserType::User, std::string(kNewPin))},
        {"User targets the Admin PIN", UserType::User, UserType::Admin, StatusCode::AccessViolation,
         "Access violation", kUserPin, kAdminPin, std::pair(UserType::User, std::string(kUserPin))},
        {"Admin sets the Admin PIN", UserType::Admin, UserType::Admin, std::nullopt, nullptr, kUserPin, kNewPin,
         std::pair(UserType::Admin, std::string(kNewPin))},
        {"Admin sets the User PIN", UserType::Admin, UserType::User, std::nullopt, nullptr, kNewPin, kAdminPin,
         std::pair(UserType::Admin, std::string(kAdminPin))},
        {"nobody, User PIN", std::nullopt, UserType::User, StatusCode::NotLoggedIn, "User not logged in", kUserPin,
         kAdminPin, std::nullopt},
        {"nobody, Admin PIN", std::nullopt, UserType::Admin, StatusCode::NotLoggedIn, "User not logged in",
         kUserPin, kAdminPin, std::nullopt},
    };
    // Each row gets its own token file and serial before any row runs, so a PIN changed by one row
    // cannot leak into the next.
    for (std::size_t i = 0; i < std::size(cases); ++i) writeToken("t" + std::to_string(i), baseToken(serialFor(i)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        openExisting(serialFor(i));
        // A row with a logged-in user logs in with that user's own current PIN. The "nobody" rows
        // skip this and expect NotLoggedIn.
        if (c.loggedIn) token_->login(*c.loggedIn == UserType::User ? kUserPin : kAdminPin, *c.loggedIn);

        LogCapture log;
        if (c.failure) {
            expectStatus([&] { token_->changePin(kNewPin, c.target); }, *c.failure);
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            token_->changePin(kNewPin, c.target);
        }
        EXPECT_EQ(cachedPin(), c.cachedAfter);

        if (c.loggedIn) token_->logout();
        // Both PINs are verified on every row, including the untouched one, so a change aimed at
        // one PIN must not alter the other. The Admin PIN is checked as p11::UserType::So.
        EXPECT_TRUE(pinWorks(p11::UserType::User, c.userPinAfter, serialFor(i)));
        EXPECT_TRUE(pinWorks(p11::UserType::So, c.adminPinAfter, serialFor(i)));
    }
}

TEST_F(BackendTokenOperations, ChangePinReadsCountersAndDefaultFlagsBack) {
    json token = baseToken();
    // The same default PIN is given as both arguments to pinJson, which makes the token report the
    // user PIN as default. The ASSERT stops the test if that setup did not take.
    token["userPin"] = pinJson(kDefaultUserPin, kDefaultUserPin);
    openToken(token);
    ASSERT_TRUE(token_->getInfo().userPinIsDefault);

    token_->login(kDefaultUserPin, UserType::User);
    token_->changePin(kNewPin, UserType::User);
    // After the default PIN is replaced by kNewPin, the flag must read false, so changePin has to
    // re-read the default flags from the token.
    EXPECT_FALSE(token_->getInfo().userPinIsDefault);
}

// Only an Admin session may unblock. User and no-login sessions must get AccessViolation and must
// never reach UnblockUserPin.
TEST_F(BackendTokenOperations, UnblockNeedsTheAdminAndRefillsTheUserCounter) {
    const struct {
        std::optional<UserType> loggedIn;
        bool unblocks;
    } cases[] = {{UserType::Admin, true}, {UserType::User, false}, {std::nullopt, false}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json token = baseToken(serialFor(i));
        // The User counter starts at 2, so a successful unblock shows up as a refill to 10.
        token["userPin"]["retriesLeft"] = 2;
        writeToken("t" + std::to_string(i), token);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        openExisting(serialFor(i));
        if (cases[i].loggedIn)
            token_->login(*cases[i].loggedIn == UserType::User ? kUserPin : kAdminPin, *cases[i].loggedIn);

        LogCapture log;
        // The call count is taken before the attempt, so the refused cases can show that no
        // UnblockUserPin call was added.
        const unsigned long unblocksBefore = hooks_.callCount("UnblockUserPin");
        if (cases[i].unblocks) {
            token_->unblockUserPinEx();
            EXPECT_EQ(token_->getInfo().userRetriesLeft, 10u);
            // The refill is checked in the token's extended record as well, not only in the
            // backend's cached info.
            EXPECT_EQ(extendedRecord(serialFor(i)).at(vendor::token_info::kUserRetriesLeft), 10u);
        } else {
            expectStatus([&] { token_->unblockUserPinEx(); }, StatusCode::AccessViolation);
            EXPECT_TRUE(log.contains("SO RW access level required"));
            EXPECT_EQ(hooks_.callCount("UnblockUserPin"), unblocksBefore);
        }
    }
}

TEST_F(BackendTokenOperations, LabelIsWrittenToTheToken) {
    openToken();
    token_->login(kAdminPin, UserType::Admin);
    token_->setLabel("Renamed key");
    EXPECT_EQ(token_->getInfo().label, "Renamed key");
    // makeToken builds a second token object, so the new label must have been written to the token
    // and not just kept in this object.
    EXPECT_EQ(makeToken()->getInfo().label, "Renamed key");
}

TEST_F(BackendTokenOperations, ForcedPinChangeIsSettledOnlyByANewUserPin) {
    json unsupported = baseToken(serialFor(0));
    json supported = baseToken(serialFor(1));
    // Only the second token supports PIN expiry. On the first, forcing a change must fail with
    // HwPinPolicyNotSupported before any SessionOption call.
    supported["pinExpirySupported"] = true;
    writeToken("unsupported", unsupported);
    writeToken("supported", supported);

    openExisting(serialFor(0));
    token_->login(kAdminPin, UserType::Admin);
    expectStatus([&] { token_->forceUserPinChange(); }, StatusCode::HwPinPolicyNotSupported);
    EXPECT_EQ(hooks_.callCount("SessionOption"), 0u);

    openExisting(serialFor(1));
    // Reads policy 1's change-required state straight from the wrapper token, independent of the
    // backend's userPinExpired flag.
    const auto tokenSaysPending = [&] { return wrapperToken(serialFor(1))->getPinPolicyState(1).changeRequired; };
    token_->login(kAdminPin, UserType::Admin);
    token_->forceUserPinChange();
    EXPECT_TRUE(token_->getInfo().userPinExpired);
    EXPECT_EQ(tokenSaysPending(), 1);

    // The Admin's own new PIN leaves the User's change pending.
    token_->changePin(kNewPin, UserType::Admin);
    EXPECT_TRUE(token_->getInfo().userPinExpired);
    EXPECT_EQ(tokenSaysPending(), 1);

    token_->logout();
    token_->login(kUserPin, UserType::User);
    // Only a new User PIN, set by the User, clears the pending change, both in the backend's info
    // and on the token.
    token_->changePin("33334444", UserType::User);
    EXPECT_FALSE(token_->getInfo().userPinExpired);
    EXPECT_TRUE(token_->getInfo().pinExpirySupported);
    EXPECT_EQ(tokenSaysPending(), 0);
}

TEST_F(BackendTokenOperations, PinPoliciesAreWrittenAndReadBack) {
    json unsupported = baseToken(serialFor(0));
    json supported = baseToken(serialFor(1));
    // Only the second token has a policy object in objects[1], and it is modifiable. The first
    // token has none, so setting policies there must fail.
    supported["objects"][1] = pinPolicyObject({{"CKA_MODIFIABLE", true}, {"CKA_VENDOR_PIN_MIN_LENGTH", 6}});
    writeToken("unsupported", unsupported);
    writeToken("supported", supported);

    // Minimum length 8 differs from the stored 6, so an equal read-back proves the write reached
    // the token.
    const Backend::Types::PinPoliciesInfo policies{
        .modifiable = true, .minPinLength = 8, .historyDepth = 2, .flags = {0, 1, 1, 0, 0, 1}};

    openExisting(serialFor(0));
    token_->login(kAdminPin, UserType::Admin);
    expectStatus([&] { token_->setPinPolicies(policies); }, StatusCode::HwPinPolicyNotSupported);

    openExisting(serialFor(1));
    token_->login(kAdminPin, UserType::Admin);
    token_->setPinPolicies(policies);
    EXPECT_EQ(token_->getPinPoliciesInfo(), policies);
    // A freshly built token object reads the policies back, so they must come from the token, not
    // from a cached copy.
    EXPECT_EQ(makeToken(serialFor(1))->getPinPoliciesInfo(), policies);
}

TEST_F(BackendTokenOperations, TouchSettingsAreWrittenAndReadBack) {
    json withTouch = baseToken(serialFor(0));
    withTouch["objects"].push_back(touchObject({{"CKA_VENDOR_TOUCH_SETTING_1", 1},
                                                {"CKA_VENDOR_TOUCH_SETTING_2", 15},
                                                {"CKA_VENDOR_TOUCH_SETTING_3", 30}}));
    writeToken("touch", withTouch);
    writeToken("plain", baseToken(serialFor(1)));
    // These values differ from the stored 1, 15 and 30, so an equal read-back proves the write.
    const Backend::Types::TouchSettings settings{.mode = 0, .rememberTime = 5, .waitTime = 60};

    openExisting(serialFor(0));
    token_->login(kAdminPin, UserType::Admin);
    token_->setTouchSettings(settings);
    EXPECT_EQ(token_->getTouchSettings(), settings);
    EXPECT_EQ(makeToken(serialFor(0))->getTouchSettings(), settings);

    openExisting(serialFor(1));
    token_->login(kAdminPin, UserType::Admin);
    // The plain token has no touch object, so writing fails with TokenError and reading returns
    // nullopt.
    expectStatus([&] { token_->setTouchSettings(settings); }, StatusCode::TokenError);
    EXPECT_EQ(token_->getTouchSettings(), std::nullopt);
}

// Three reader threads call the getters while the main thread logs in and out as User ten times.
// Any exception, a wrong serial, missing policies or an Admin level counts as a failure.
TEST_F(BackendTokenOperations, ReadersRunAlongsideLoginsAndLogouts) {
    json token = baseToken();
    token["objects"][1] = pinPolicyObject({{"CKA_VENDOR_PIN_MIN_LENGTH", 6}});
    openToken(token);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done) {
                try {
                    const Backend::Types::Token info = token_->getInfo();
                    const Level level = token_->getAccessLevel();
                    // An Admin level is never valid here, because only User logins take place.
                    if (info.serialNumber != 0xA11CE || !token_->getPinPoliciesInfo() || level == Level::Admin)
                        ++failures;
                    token_->getTouchSettings();
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    for (int i = 0; i < 10; ++i) {
        token_->login(kUserPin, UserType::User);
        token_->logout();
    }
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(failures, 0);
    // Ten logins plus ten logouts make 20 login events. The final level must be NotLoggedIn, since
    // the loop always ends with a logout.
    EXPECT_EQ(loginEvents_, 20);
    EXPECT_EQ(token_->getAccessLevel(), Level::NotLoggedIn);
}

}  // namespace
}  // namespace token_test
