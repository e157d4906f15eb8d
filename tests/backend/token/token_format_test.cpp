// Formatting through the stand-in: the parameter checks that stop a format
// before the token sees it, and what a format leaves on the token.
#include "tests/backend/token/token_fixture.h"

#include "pkcs11/exceptions.h"

namespace token_test {
namespace {

using Backend::StatusCode;
using Backend::UserType;
using Level = Backend::Types::Token::AccessLevel;

using BackendTokenFormat = StandInTokenTest;

// 31 characters is the longest PIN length the class-0 rows accept; 32 is refused. Every format
// through params therefore sets PINs of the maximum length.
const std::string kLongAdminPin(31, 'a');
const std::string kLongUserPin(31, 'u');

// By default the minimum lengths are 6, both retry counts are 10 and the change policy is 3. Each
// case overrides only the leading arguments it tests.
Backend::FormatParams params(std::uint64_t minAdmin = 6, std::uint64_t minUser = 6, std::uint64_t maxAdmin = 10,
                             std::uint64_t maxUser = 10, std::int32_t policy = 3) {
    return Backend::FormatParams{.newUserPin = kLongUserPin,
                                 .newAdminPin = kLongAdminPin,
                                 .userPinChangePolicy = policy,
                                 .minAdminPinLength = minAdmin,
                                 .minUserPinLength = minUser,
                                 .maxAdminRetries = maxAdmin,
                                 .maxUserRetries = maxUser,
                                 .label = "Formatted",
                                 .useLoggedInAdminPin = true};
}

// The case order also fixes which check wins. "lengths before retries" breaks both rules and gets
// PinLenRange. "retries before policy" breaks both rules and gets RetriesCountIncorrect. So the
// checks run lengths, then retries, then policy.
TEST_F(BackendTokenFormat, ParameterAndAuthorisationChecks) {
    enum class Login { Nobody, User, Admin };
    const struct {
        const char* name;
        std::uint64_t vendorClass;  // 2 gives token class 2
        Backend::FormatParams params;
        Login login = Login::Admin;
        std::uint64_t adminRetriesLeft = 10;
        // A nullopt failure means the format must succeed and leave the Admin logged in.
        std::optional<StatusCode> failure = std::nullopt;
    } cases[] = {
        {"class 2, lengths 1", 2, params(1, 1)},
        {"class 2, length 0", 2, params(0, 1), Login::Admin, 10, StatusCode::PinLenRange},
        {"class 2, length 32", 2, params(1, 32), Login::Admin, 10, StatusCode::PinLenRange},
        {"class 0, lengths 6", 1, params(6, 6)},
        {"class 0, lengths 31", 1, params(31, 31)},
        {"class 0, Admin length 5", 1, params(5, 6), Login::Admin, 10, StatusCode::PinLenRange},
        {"class 0, User length 5", 1, params(6, 5), Login::Admin, 10, StatusCode::PinLenRange},
        {"class 0, length 32", 1, params(32, 6), Login::Admin, 10, StatusCode::PinLenRange},
        {"retries 3 and 10", 1, params(6, 6, 3, 10)},
        {"Admin retries 2", 1, params(6, 6, 2, 10), Login::Admin, 10, StatusCode::RetriesCountIncorrect},
        {"User retries 11", 1, params(6, 6, 10, 11), Login::Admin, 10, StatusCode::RetriesCountIncorrect},
        {"lengths before retries", 1, params(5, 6, 2, 10), Login::Admin, 10, StatusCode::PinLenRange},
        {"policy 0", 1, params(6, 6, 10, 10, 0), Login::Admin, 10, StatusCode::IncorrectInputData},
        {"policy 4", 1, params(6, 6, 10, 10, 4), Login::Admin, 10, StatusCode::IncorrectInputData},
        {"retries before policy", 1, params(6, 6, 10, 11, 0), Login::Admin, 10, StatusCode::RetriesCountIncorrect},
        {"nobody logged in", 1, params(), Login::Nobody, 10, StatusCode::NotLoggedIn},
        {"User logged in", 1, params(), Login::User, 10, StatusCode::NotLoggedIn},
        {"no Admin attempt left", 1, params(), Login::Nobody, 0, StatusCode::PinLocked},
    };
    // All token files are written before the first openExisting loads the module. Each case gets
    // its own vendor class and Admin retry counter.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        json token = baseToken(serialFor(i));
        token["vendorClass"] = cases[i].vendorClass;
        // A counter of 0 lets "no Admin attempt left" expect PinLocked without anyone logged in,
        // where "nobody logged in" gets NotLoggedIn.
        token["adminPin"]["retriesLeft"] = cases[i].adminRetriesLeft;
        writeToken("t" + std::to_string(i), token);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        openExisting(serialFor(i));
        if (c.login == Login::Admin) token_->login(kAdminPin, UserType::Admin);
        if (c.login == Login::User) token_->login(kUserPin, UserType::User);
        // The InitToken call count is recorded before the attempt so a refused format can be shown
        // to stop before the module is ever called.
        const unsigned long formatsBefore = hooks_.callCount("InitToken");

        if (c.failure) {
            expectStatus([&] { token_->format(c.params); }, *c.failure);
            EXPECT_EQ(hooks_.callCount("InitToken"), formatsBefore);
        } else {
            token_->format(c.params);
            EXPECT_EQ(token_->getAccessLevel(), Level::Admin);
        }
        // Any session left logged in is closed before the next case opens its own token.
        if (token_->getAccessLevel() != Level::NotLoggedIn) token_->logout();
    }
}

// With useLoggedInAdminPin false, a format is refused with NotLoggedIn while the Admin PIN still
// has attempts left. It only goes ahead on a token whose Admin PIN is blocked.
TEST_F(BackendTokenFormat, WithoutAPinOnlyWhileTheAdminPinIsBlocked) {
    json open = baseToken(serialFor(0));
    json blocked = baseToken(serialFor(1));
    blocked["adminPin"]["retriesLeft"] = 0;
    writeToken("open", open);
    writeToken("blocked", blocked);
    Backend::FormatParams withoutPin = params();
    withoutPin.useLoggedInAdminPin = false;

    openExisting(serialFor(0));
    token_->login(kAdminPin, UserType::Admin);
    expectStatus([&] { token_->format(withoutPin); }, StatusCode::NotLoggedIn);
    EXPECT_EQ(hooks_.callCount("InitToken"), 0u);
    // The refusal leaves the existing Admin login in place.
    EXPECT_EQ(token_->getAccessLevel(), Level::Admin);  // the session stays

    openExisting(serialFor(1));
    // No login is done first. The blocked token still formats, and afterwards the Admin is logged
    // in with the new Admin PIN cached and the Admin counter at the requested 10.
    token_->format(withoutPin);
    EXPECT_EQ(token_->getAccessLevel(), Level::Admin);
    EXPECT_EQ(token_->getInfo().adminRetriesLeft, 10u);
    EXPECT_EQ(cachedPin(), std::pair(UserType::Admin, kLongAdminPin));
}

// The extra data object makes the memory in use nonzero before the format. Afterwards usedMemory
// must be 0.
TEST_F(BackendTokenFormat, NewPinsLabelCountersAndLengthsReadBack) {
    json token = baseToken();
    token["objects"].push_back(
        {{"attributes", {{"CKA_CLASS", "CKO_DATA"}, {"CKA_TOKEN", true}, {"CKA_VALUE", "0011223344"}}}});
    openToken(token);
    token_->login(kAdminPin, UserType::Admin);

    token_->format(Backend::FormatParams{.newUserPin = "u1234567",
                                         .newAdminPin = "a7654321",
                                         .userPinChangePolicy = 1,
                                         .minAdminPinLength = 8,
                                         .minUserPinLength = 7,
                                         .maxAdminRetries = 4,
                                         .maxUserRetries = 5,
                                         .label = "Formatted key",
                                         .useLoggedInAdminPin = true});

    // The same checks run twice: on the formatting token's own information and on a token built
    // afresh from the module. This shows the values were written to the module and are not only
    // held in the backend's cache.
    const auto expectFormatted = [](const Backend::Types::Token& info) {
        EXPECT_EQ(info.label, "Formatted key");
        EXPECT_EQ(info.userPinChanger, 1u);
        EXPECT_EQ(info.adminRetriesMax, 4u);
        EXPECT_EQ(info.adminRetriesLeft, 4u);
        EXPECT_EQ(info.userRetriesMax, 5u);
        EXPECT_EQ(info.userRetriesLeft, 5u);
        EXPECT_EQ(info.minAdminPinLength, 8);
        EXPECT_EQ(info.minUserPinLength, 7);
        EXPECT_FALSE(info.adminPinIsDefault);
        EXPECT_FALSE(info.userPinIsDefault);
    };
    expectFormatted(token_->getInfo());
    EXPECT_EQ(token_->getAccessLevel(), Level::Admin);
    EXPECT_EQ(cachedPin(), std::pair(UserType::Admin, std::string("a7654321")));

    token_->logout();
    // The wrapper checks alone confirm that the module stores both new PINs. Here So is the
    // module's side of the Admin.
    EXPECT_TRUE(pinWorks(p11::UserType::So, "a7654321"));
    EXPECT_TRUE(pinWorks(p11::UserType::User, "u1234567"));
    const Backend::Types::Token reloaded = makeToken()->getInfo();
    expectFormatted(reloaded);
    EXPECT_EQ(reloaded.usedMemory, 0u);  // the data object is gone
}

// With both new PINs left empty, the PINs come from the FactoryDefaults passed at open. The
// explicit setting gives an Admin PIN of AdminPin and a User PIN of UserPin1, as the checks below
// show.
TEST_F(BackendTokenFormat, PinsLeftOutComeFromTheFactoryDefaultsSetting) {
    writeToken("chosen", baseToken(serialFor(0)));
    writeToken("written", baseToken(serialFor(1)));
    Backend::FormatParams defaults = params();
    defaults.newAdminPin.reset();
    defaults.newUserPin.reset();

    // The Admin PIN cached after the format is AdminPin, so the logged-in session carries on under
    // the new PIN.
    openExisting(serialFor(0), Backend::FactoryDefaults("AdminPinUserPin1"));
    token_->login(kAdminPin, UserType::Admin);
    token_->format(defaults);
    EXPECT_EQ(cachedPin(), std::pair(UserType::Admin, std::string("AdminPin")));
    token_->logout();
    EXPECT_TRUE(pinWorks(p11::UserType::User, "UserPin1", serialFor(0)));

    // The shipped setting holds the token's own factory defaults.
    openExisting(serialFor(1));
    token_->login(kAdminPin, UserType::Admin);
    token_->format(defaults);
    EXPECT_EQ(token_->getAccessLevel(), Level::Admin);
    EXPECT_TRUE(token_->getInfo().adminPinIsDefault);
    EXPECT_TRUE(token_->getInfo().userPinIsDefault);
}

// Once the fixture releases its PIN record, format has no cached Admin PIN to authorise with. It
// refuses before InitToken is called.
TEST_F(BackendTokenFormat, WithoutAPinRecordTheLoggedInAdminCannotAuthorise) {
    openToken();
    token_->login(kAdminPin, UserType::Admin);
    pinRecord_.reset();
    expectStatus([&] { token_->format(params()); }, StatusCode::NotLoggedIn);
    EXPECT_EQ(hooks_.callCount("InitToken"), 0u);
}

// An InitToken failure surfaces as the wrapper's DeviceErrorException and leaves nobody logged in.
// The next login and format then succeed.
TEST_F(BackendTokenFormat, AFailedFormatLeavesAFreshSession) {
    openToken();
    token_->login(kAdminPin, UserType::Admin);
    hooks_.failCall("InitToken", 1, CKR_DEVICE_ERROR);
    EXPECT_THROW(token_->format(params()), p11::DeviceErrorException);
    EXPECT_EQ(token_->getAccessLevel(), Level::NotLoggedIn);
    token_->login(kAdminPin, UserType::Admin);
    token_->format(params());
    EXPECT_EQ(token_->getInfo().label, "Formatted");
}

// The format fails with CKR_DEVICE_REMOVED and sessions can no longer be opened. Every later
// operation, even reading the access level, must then report TokenNotPresent.
TEST_F(BackendTokenFormat, AfterAFormatWhoseTokenWentAwayOperationsReportTokenNotPresent) {
    openToken();
    token_->login(kAdminPin, UserType::Admin);
    hooks_.failCall("InitToken", 1, CKR_DEVICE_REMOVED);
    hooks_.failCall("C_OpenSession", 0, CKR_TOKEN_NOT_PRESENT);
    EXPECT_THROW(token_->format(params()), p11::DeviceRemovedException);

    expectStatus([&] { token_->getAccessLevel(); }, StatusCode::TokenNotPresent);
    expectStatus([&] { token_->login(kAdminPin, UserType::Admin); }, StatusCode::TokenNotPresent);
    expectStatus([&] { token_->logout(); }, StatusCode::TokenNotPresent);
    expectStatus([&] { token_->format(params()); }, StatusCode::TokenNotPresent);
    expectStatus([&] { token_->setLabel("x"); }, StatusCode::TokenNotPresent);
    expectStatus([&] { token_->reload(); }, StatusCode::TokenNotPresent);
    // getInfo still returns the label cached before the failed format, without going to the
    // module.
    EXPECT_EQ(token_->getInfo().label, "Test Token");  // the cache stays readable
}

}  // namespace
}  // namespace token_test
