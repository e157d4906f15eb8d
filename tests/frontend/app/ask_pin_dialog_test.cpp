// The PIN prompt and the login gate of the token dialogs on the real backend
// over the stand-in's demo tokens: who ends up logged in, the tries read back
// from the token after a wrong PIN, the blocked and failure pages, closing the
// prompt, and the gate's rule that only exactly the needed user will do.
#include "frontend/app/ask_pin_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/app/dialog_statuses.h"
#include "frontend/app/left_attempts.h"
#include "frontend/app/login_gate.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/demo_backend.h"
#include "tests/frontend/support/dialog_results.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The demo tokens; the backend started once per process.
[[maybe_unused]] testing::Environment* const environment = FrontendTest::addDemoBackend();

using namespace FrontendTest;
using namespace interface_test;
using AccessLevel = Backend::Types::Token::AccessLevel;
using Backend::UserType;
using Backend::Types::tid_t;

// Shared by every prompt here: title stays the header of the prompt and of its blocked page, and
// failureTitle is the title the blocked page shows.
const AskPinDialog::Texts texts{QStringLiteral("Changing Zorvana label"),
                                QStringLiteral("Enter User PIN-code\nto change Zorvana label"),
                                QStringLiteral("Can't change Zorvana label")};

// Types the PIN and presses Enter, as the user submits it.
void submit(AskPinDialog& dialog, const QString& pin)
{
    // Goes through the prompt page and its field down to the line edit itself, so the Return key
    // press reaches the widget that submits.
    Primitives::PinEdit* field = dialog.pinPage()->pinField()->pinEdit();
    retype(field, pin);
    QTest::keyClick(field, Qt::Key_Return);
}

void useWrongPins(tid_t token, UserType user, int count)
{
    // Spends count tries directly on the backend, each of which must throw PinIncorrectException,
    // to lower the token's retry counter before a dialog is opened.
    for (int i = 0; i < count; ++i) EXPECT_THROW(Backend::login(token, user, "00000000"), Backend::PinIncorrectException);
}

TEST(AskPinDialog, CorrectPinLogsTheOtherUserOutAndTheNeededOneIn)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    // The Admin is logged in first so the test shows that the User's login replaces that session.
    Backend::login(flash, UserType::Admin, kAdminPin);
    AskPinDialog dialog(flash, UserType::User, texts);
    EXPECT_EQ(dialog.pinPage()->pinField()->pinEdit()->placeholder(), QStringLiteral("Enter User PIN-code"));
    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);

    submit(dialog, kUserPin);
    // Right after submit a status overlay with empty text covers the prompt; the login finishes
    // and the dialog asks to close only later, from the event loop.
    ASSERT_NE(shownStatus(dialog), nullptr) << "a spinner covers the prompt while the login runs";
    EXPECT_EQ(shownStatus(dialog)->textLabel()->text(), QString());
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::User);

    // The Admin the same way, over the User now logged in.
    AskPinDialog admin(flash, UserType::Admin, texts);
    EXPECT_EQ(admin.pinPage()->pinField()->pinEdit()->placeholder(), QStringLiteral("Enter Admin PIN-code"));
    QSignalSpy adminClosed(&admin, &Primitives::Dialog::closeRequested);
    submit(admin, kAdminPin);
    ASSERT_TRUE(waitUntil([&] { return adminClosed.count() == 1; }));
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::Admin);
}

TEST(AskPinDialog, WrongPinShowsTheTriesTheTokenHasLeft)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    Backend::login(flash, UserType::Admin, kAdminPin);
    AskPinDialog dialog(flash, UserType::User, texts);
    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);
    QSignalSpy incorrect(&dialog, &AskPinDialog::pinIncorrect);

    submit(dialog, QStringLiteral("11111111"));
    ASSERT_TRUE(waitUntil([&] { return incorrect.count() == 1; }));
    // Once pinIncorrect fires the overlay is gone and the prompt takes input again.
    EXPECT_EQ(dialog.overlay(), nullptr) << "back on the prompt";
    saveHosted(dialog, QStringLiteral("ask_pin_dialog_wrong_pin"));
    const auto left = Backend::getTokenInfo(flash).userRetriesLeft;
    // One wrong try leaves the flash key's User one below its start; the same count is the
    // signal's argument and fills the {1} of the error line.
    EXPECT_EQ(left, 9u);
    EXPECT_EQ(incorrect.at(0).at(0).value<std::uint8_t>(), left);
    EXPECT_EQ(dialog.pinPage()->pinField()->errorLine()->text(),
              formatToQString("Bad PIN-code. {1} attempts left", static_cast<std::uint32_t>(left)));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::NotLoggedIn) << "the Admin logged in before stays logged out";

    // Another try with the right PIN goes through.
    submit(dialog, kUserPin);
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::User);
}

TEST(AskPinDialog, LastTryUsedOrPinLockedShowsTheBlockedPage)
{
    const tid_t named = tokenWithSerial(kNamedKey);
    // Four wrong tries leave the named key's User a single try, so the dialog's wrong PIN uses up
    // the last one.
    useWrongPins(named, UserType::User, 4);
    ASSERT_EQ(getLeftAttempts(named, UserType::User), 1);
    AskPinDialog dialog(named, UserType::User, texts);
    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);
    submit(dialog, QStringLiteral("11111111"));
    // The blocked page: the blocked text, failureTitle as its title, and Close as its only button.
    const Outcome blocked{QStringLiteral("User PIN-code is blocked"), texts.failureTitle, {QStringLiteral("Close")}};
    Primitives::StatusDialogPage& blockedPage = waitForResultPage(dialog);
    EXPECT_EQ(outcomeOf(&blockedPage), blocked);
    EXPECT_EQ(blockedPage.header()->titleLabel()->text(), texts.title);
    saveHosted(dialog, QStringLiteral("ask_pin_dialog_blocked"));

    // The only way on is Close, which ends the dialog.
    blockedPage.findChild<Primitives::TextButton*>()->click();
    EXPECT_EQ(closed.count(), 1);

    // A PIN that is blocked already: the same page.
    AskPinDialog again(named, UserType::User, texts);
    // With the User already blocked, even the right PIN gives the same blocked page.
    submit(again, kUserPin);
    EXPECT_EQ(waitForOutcome(again), blocked);

    const tid_t bluetooth = tokenWithSerial(kBluetoothKey);
    AskPinDialog admin(bluetooth, UserType::Admin, texts);
    // The dialog is built before these nine wrong Admin tries; with its own wrong try as well, the
    // result is the Admin's blocked page.
    useWrongPins(bluetooth, UserType::Admin, 9);
    submit(admin, QStringLiteral("11111111"));
    EXPECT_EQ(waitForOutcome(admin),
              (Outcome{QStringLiteral("Admin PIN-code is blocked"), texts.failureTitle, {QStringLiteral("Close")}}));
}

TEST(AskPinDialog, TokenGoneShowsTheFailurePage)
{
    const tid_t named = tokenWithSerial(kNamedKey);
    AskPinDialog dialog(named, UserType::User, texts);
    tool({"remove", "named-key"});
    // Waiting for the Removed event of this token's id makes sure the backend has seen the removal
    // before the PIN is sent.
    waitForEvent([&](const Backend::Types::TokenEvent& event) { return event.tid == named && event.type == Backend::Types::TokenEvent::Type::Removed; });
    submit(dialog, kUserPin);
    // The failure page carries the translated corruption message, no title, and Close.
    const Outcome failure{translateToQString("Can't execute action, because\napplication was corrupted.\nPossibly, "
                                             "Zorvana was disconnected"),
                          QString(),
                          {QStringLiteral("Close")}};
    EXPECT_EQ(waitForOutcome(dialog), failure);
    saveHosted(dialog, QStringLiteral("ask_pin_dialog_failure"));
    EXPECT_EQ(getLeftAttempts(named, UserType::User), -1) << "nothing to read on a token that is gone";
}

TEST(AskPinDialog, LeftAttemptsFollowTheUserType)
{
    const tid_t named = tokenWithSerial(kNamedKey);
    useWrongPins(named, UserType::Admin, 1);
    // One wrong Admin try lowers only the Admin counter: the User keeps 5 and the Admin drops to
    // 4; a user type that is neither User nor Admin answers -1.
    EXPECT_EQ(getLeftAttempts(named, UserType::User), 5);
    EXPECT_EQ(getLeftAttempts(named, UserType::Admin), 4);
    EXPECT_EQ(getLeftAttempts(named, static_cast<UserType>(2)), -1);

    // Any other user type: no caption, no blocked text.
    AskPinDialog dialog(named, static_cast<UserType>(2), texts);
    EXPECT_EQ(dialog.pinPage()->pinField()->pinEdit()->placeholder(), QString());
    EXPECT_EQ(DialogStatuses::pinBlockedText(static_cast<UserType>(2)), QString());
}

TEST(AskPinDialog, ClosingThePromptRequestsTheCloseAsASuccessDoes)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    AskPinDialog dialog(flash, UserType::User, texts);
    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);
    // The first TextButton on the prompt page closes it: closeRequested comes at once, with no
    // login attempted.
    dialog.pinPage()->findChildren<Primitives::TextButton*>().first()->click();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::NotLoggedIn);
}

// A dialog behind the gate: it counts how often it went on.
class GatedDialog : public Primitives::Dialog {
public:
    GatedDialog(tid_t token, UserType needed)
    {
        // requireLogin either calls the callback at once, when exactly the needed user is logged
        // in, or puts an AskPinDialog over this dialog as its overlay.
        LoginGate::requireLogin(this, token, needed, texts, [this] { ++proceeded; });
    }
    // Reads the overlay back as the prompt; null when the gate let the dialog on without one.
    AskPinDialog* prompt() const { return dynamic_cast<AskPinDialog*>(overlay()); }
    // Counts callback calls; each test expects 0 or 1.
    int proceeded = 0;
};

TEST(LoginGate, OnlyExactlyTheNeededUserLetsTheDialogGoOn)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    EXPECT_EQ(LoginGate::accessLevelOf(UserType::User), AccessLevel::User);
    EXPECT_EQ(LoginGate::accessLevelOf(UserType::Admin), AccessLevel::Admin);

    // Nobody logged in, or the other user: the prompt for the needed one.
    EXPECT_NE(GatedDialog(flash, UserType::User).prompt(), nullptr);
    Backend::login(flash, UserType::Admin, kAdminPin);
    GatedDialog needsUser(flash, UserType::User);
    EXPECT_EQ(needsUser.proceeded, 0);
    // The Admin session does not satisfy a User gate: no callback, a prompt instead.
    ASSERT_NE(needsUser.prompt(), nullptr) << "an Admin login does not do for the User";
    {
        // The needed user already logged in: on at once, no prompt.
        GatedDialog needsAdmin(flash, UserType::Admin);
        EXPECT_EQ(needsAdmin.proceeded, 1);
        EXPECT_EQ(needsAdmin.prompt(), nullptr);
    }

    // The prompt logs the User in; the dialog goes on and the prompt leaves.
    QSignalSpy closed(&needsUser, &Primitives::Dialog::closeRequested);
    submit(*needsUser.prompt(), kUserPin);
    // After the prompt's login the callback runs, but the gated dialog is not asked to close,
    // unlike a bare AskPinDialog, which emits closeRequested on success.
    ASSERT_TRUE(waitUntil([&] { return needsUser.proceeded == 1; }));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::User);
    // The User's login has replaced the Admin session.
    EXPECT_FALSE(LoginGate::isLoggedInAs(flash, UserType::Admin));

    GatedDialog alreadyUser(flash, UserType::User);
    // With the User now logged in, a new User gate goes on at once.
    EXPECT_EQ(alreadyUser.proceeded, 1);
    EXPECT_EQ(alreadyUser.prompt(), nullptr);
}

TEST(LoginGate, ThePromptEndingWithoutTheLoginClosesTheDialog)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    GatedDialog closedPrompt(flash, UserType::Admin);
    QSignalSpy closed(&closedPrompt, &Primitives::Dialog::closeRequested);
    // Closing the prompt without a login forwards closeRequested to the gated dialog and never
    // calls the callback.
    closedPrompt.prompt()->pinPage()->findChildren<Primitives::TextButton*>().first()->click();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(closedPrompt.proceeded, 0);

    // Closed from the blocked page: the same.
    const tid_t bluetooth = tokenWithSerial(kBluetoothKey);
    GatedDialog blocked(bluetooth, UserType::User);
    QSignalSpy blockedClosed(&blocked, &Primitives::Dialog::closeRequested);
    AskPinDialog* prompt = blocked.prompt();
    submit(*prompt, kUserPin);
    // The submit leads to a result page; its Close ends the gated dialog the same way, again
    // without the callback.
    waitForResultPage(*prompt).findChild<Primitives::TextButton*>()->click();
    EXPECT_EQ(blockedClosed.count(), 1);
    EXPECT_EQ(blocked.proceeded, 0);
}

}  // namespace
