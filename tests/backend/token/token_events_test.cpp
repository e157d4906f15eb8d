// Which operation, with which outcome, raises "information updated" and
// "login state changed": one table, each row on a fresh token.
#include "tests/backend/token/token_fixture.h"

namespace token_test {
namespace {

using Backend::UserType;

using BackendTokenEvents = StandInTokenTest;

using TokenAction = std::function<void(Backend::Token&)>;

// Logs in through the backend with the PIN that baseToken stores as the current User PIN. Rows use
// it either as set-up or as the action under test.
void loginUser(Backend::Token& token) { token.login(kUserPin, UserType::User); }
void loginAdmin(Backend::Token& token) { token.login(kAdminPin, UserType::Admin); }

// Every value here passes the backend's format checks, so the two plain format rows can reach the
// module. The refused row changes only maxUserRetries.
Backend::FormatParams validFormat() {
    return Backend::FormatParams{.newUserPin = "22223333",
                                 .newAdminPin = "44445555",
                                 .userPinChangePolicy = 3,
                                 .minAdminPinLength = 6,
                                 .minUserPinLength = 6,
                                 .maxAdminRetries = 5,
                                 .maxUserRetries = 5,
                                 .label = "Fresh",
                                 .useLoggedInAdminPin = true};
}

// One row of the table: the row's token is written, opened, set up, and then the action's events
// are counted against the expected numbers.
struct EventRow {
    const char* name;
    std::function<void(json&)> prepare;  // the token file
    TokenAction setUp;                   // its events are not counted
    TokenAction action;
    // Any exception thrown by the action counts as a failure, whatever its type.
    bool fails;
    int infoEvents;
    int loginEvents;
    const char* fault = nullptr;  // module call that fails once during the action
};

// Replaces objects[1], which baseToken fills with a policy object whose CKA_MODIFIABLE is false.
// The setPinPolicies row then acts on a modifiable policy with a minimum length of 6.
const json policyAttributes = {{"CKA_MODIFIABLE", true}, {"CKA_VENDOR_PIN_MIN_LENGTH", 6}};
// baseToken has no touch object, so the setTouchSettings row pushes one with all three settings at
// 0 before the token is written.
const json touchAttributes = {{"CKA_VENDOR_TOUCH_SETTING_1", 0}, {"CKA_VENDOR_TOUCH_SETTING_2", 0},
                              {"CKA_VENDOR_TOUCH_SETTING_3", 0}};

// No-op defaults for rows that need neither a changed token file nor any set-up.
void noChange(json&) {}
void nothing(Backend::Token&) {}

// Rows with a fault name fail that module call during the action. "token blocks the PIN" makes
// C_Login return CKR_PIN_LOCKED and expects one info event and no login event. "format failing in
// the module" makes InitToken fail and still expects one login event.
const EventRow kRows[] = {
    {"login, counter full", noChange, nothing, loginUser, false, 0, 1},
    {"login, counter was down", [](json& t) { t["userPin"]["retriesLeft"] = 8; }, nothing, loginUser, false, 1, 1},
    {"login, wrong PIN", noChange, nothing, [](Backend::Token& t) { t.login("00000000", UserType::User); }, true, 1,
     0},
    {"login, PIN already blocked", [](json& t) { t["userPin"]["retriesLeft"] = 0; }, nothing, loginUser, true, 0,
     0},
    {"login, token blocks the PIN", noChange, nothing, loginUser, true, 1, 0, "C_Login"},
    {"logout", noChange, loginUser, [](Backend::Token& t) { t.logout(); }, false, 0, 1},
    {"logout, nobody logged in", noChange, nothing, [](Backend::Token& t) { t.logout(); }, true, 0, 0},
    {"changePin, nothing else changes", noChange, loginUser,
     [](Backend::Token& t) { t.changePin("55556666", UserType::User); }, false, 0, 0},
    {"changePin, default PIN replaced",
     [](json& t) { t["userPin"] = pinJson(kDefaultUserPin, kDefaultUserPin); },
     [](Backend::Token& t) { t.login(kDefaultUserPin, UserType::User); },
     [](Backend::Token& t) { t.changePin("55556666", UserType::User); }, false, 1, 0},
    {"changePin, pending change settled",
     [](json& t) {
         // Both flags are needed: a pending User PIN change that a successful changePin settles,
         // raising one info event.
         t["pinExpirySupported"] = true;
         t["userPinChangePending"] = true;
     },
     loginUser, [](Backend::Token& t) { t.changePin("55556666", UserType::User); }, false, 1, 0},
    {"changePin refused", noChange, loginUser, [](Backend::Token& t) { t.changePin("55556666", UserType::Admin); },
     true, 0, 0},
    {"unblock", [](json& t) { t["userPin"]["retriesLeft"] = 0; }, loginAdmin,
     [](Backend::Token& t) { t.unblockUserPinEx(); }, false, 1, 0},
    {"unblock, counter full", noChange, loginAdmin, [](Backend::Token& t) { t.unblockUserPinEx(); }, false, 0, 0},
    {"setLabel, same label", noChange, loginAdmin, [](Backend::Token& t) { t.setLabel("Test Token"); }, false, 1,
     0},
    {"forceUserPinChange", [](json& t) { t["pinExpirySupported"] = true; }, loginAdmin,
     [](Backend::Token& t) { t.forceUserPinChange(); }, false, 1, 0},
    {"setPinPolicies", [](json& t) { t["objects"][1] = pinPolicyObject(policyAttributes); }, loginAdmin,
     [](Backend::Token& t) { t.setPinPolicies({}); }, false, 1, 0},
    {"setTouchSettings", [](json& t) { t["objects"].push_back(touchObject(touchAttributes)); }, loginAdmin,
     [](Backend::Token& t) { t.setTouchSettings({.mode = 1, .rememberTime = 3, .waitTime = 9}); }, false, 1, 0},
    {"format", noChange, loginAdmin, [](Backend::Token& t) { t.format(validFormat()); }, false, 1, 1},
    {"format refused before the token",
     noChange, loginAdmin,
     [](Backend::Token& t) {
         // Only the user retry count is changed from the valid set, so the refusal comes from that
         // value alone and neither event fires.
         Backend::FormatParams params = validFormat();
         params.maxUserRetries = 2;
         t.format(params);
     },
     true, 0, 0},
    {"format failing in the module", noChange, loginAdmin, [](Backend::Token& t) { t.format(validFormat()); }, true,
     0, 1, "InitToken"},
    {"reload, nothing changed", noChange, nothing, [](Backend::Token& t) { t.reload(); }, false, 0, 0},
};

// Every token file is written before the first open, because the module is loaded on the first
// open and the fixture expects all token files to exist by then. Each row gets its own serial from
// serialFor and its own file named t plus the row index, so no row sees another row's changes.
TEST_F(BackendTokenEvents, OperationAndOutcomeToEvents) {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        json token = baseToken(serialFor(i));
        kRows[i].prepare(token);
        writeToken("t" + std::to_string(i), token);
    }
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const EventRow& row = kRows[i];
        SCOPED_TRACE(row.name);
        // openExisting gives each row a fresh PIN record and a reloaded token, and clears the
        // events that the first load announces.
        openExisting(serialFor(i));
        row.setUp(*token_);
        // Events raised during set-up, such as a login, are cleared here so only the action's
        // events are compared.
        clearEvents();
        // row.fault is a const char*, so it is wrapped in std::string to compare the text. C_Login
        // gets CKR_PIN_LOCKED and every other faulted call gets CKR_DEVICE_ERROR.
        if (row.fault) hooks_.failCall(row.fault, 0, row.fault == std::string("C_Login") ? CKR_PIN_LOCKED : CKR_DEVICE_ERROR);

        bool failed = false;
        try {
            row.action(*token_);
        } catch (...) {
            failed = true;
        }
        if (row.fault) hooks_.reset();
        EXPECT_EQ(failed, row.fails);
        EXPECT_EQ(infoEvents_, row.infoEvents);
        EXPECT_EQ(loginEvents_, row.loginEvents);
    }
}

}  // namespace
}  // namespace token_test
