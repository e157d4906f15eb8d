// The PIN-policy, touch-settings and format dialogs on the real backend over
// the stand-in's demo tokens: what they write is read back from the token.
#include "backend/backend_interface.h"
#include "backend/factory_defaults.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/format_token_dialog.h"
#include "frontend/app/pin_policy_changer_dialog.h"
#include "frontend/app/touch_settings_dialog.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/kv3_warning_widget.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/pin_code_policies_page.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/user_type_switch.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/demo_backend.h"
#include "tests/frontend/support/dialog_results.h"
#include "tests/frontend/support/qt_test_env.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using namespace interface_test;
using Backend::Types::tid_t;
using Backend::Types::Token;
using Backend::UserType;

// Both sets: the demo tokens and the token kinds (the flash model among them).
[[maybe_unused]] testing::Environment* const environment = FrontendTest::addDemoBackend([] {
    tool({"demo"});
    tool({"kinds"});
});

// Looks the token up by serial and logs in as Admin with the demo Admin PIN, so a dialog built on
// the returned id opens its page at once instead of the Admin PIN prompt that expectRefusal checks
// for.
tid_t loggedInAdmin(std::uint64_t serial)
{
    const tid_t tid = tokenWithSerial(serial);
    Backend::login(tid, UserType::Admin, kAdminPin);
    return tid;
}

TEST(PinPolicyChangerDialog, WritesThePoliciesAndReadsThemBack)
{
    const tid_t tid = loggedInAdmin(kTouchKey);
    PinPolicyChangerDialog dialog(tid);
    FrontendTest::host(dialog, 760);
    // The page is built in the constructor when the Admin is already logged in, so it can be read
    // right after hosting without waiting.
    auto* page = dialog.policiesPage();
    ASSERT_NE(page, nullptr);
    // The button is found by its visible text on the page; the ASSERT stops the test before a null
    // button would be clicked.
    Primitives::TextButton* change = FrontendTest::visibleButton(*page, "Change");
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->isEnabled()) << "the force switch starts on";

    // With force off and policies off there is nothing to write, so Change turns disabled;
    // switching the policies on enables it again.
    page->forceSwitch()->setChecked(false);
    EXPECT_FALSE(change->isEnabled());
    page->policiesSwitch()->setChecked(true);
    EXPECT_TRUE(change->isEnabled());
    // The values chosen here are checked on the token below: length 9, history depth 4, digit and
    // uppercase required, lowercase left unrequired.
    page->lengthChooser()->select("9");
    page->digitBox()->setChecked(true);
    page->uppercaseBox()->setChecked(true);
    // Checking this box leads to allowDefault being false in the read-back below.
    page->defaultPinBox()->setChecked(true);
    page->historyBox()->setChecked(true);
    page->historyChooser()->select("4");
    FrontendTest::saveSettled(dialog, "admin_pin_policies_dialog");
    change->click();
    // waitForOutcome waits until the result page replaces the waiting one; the expected text
    // carries the dialog's line break.
    EXPECT_EQ(FrontendTest::waitForOutcome(dialog).text, "PIN-code policies\nsuccessfully changed");
    FrontendTest::saveSettled(dialog, "admin_pin_policies_dialog_done");

    // Read through the backend, not through the dialog, so only what reached the token counts.
    const auto policies = Backend::getPinPoliciesInfo(tid);
    ASSERT_TRUE(policies.has_value());
    EXPECT_EQ(policies->minPinLength, 9);
    EXPECT_EQ(policies->historyDepth, 4);
    EXPECT_TRUE(policies->flags.requireDigit);
    EXPECT_TRUE(policies->flags.requireUpper);
    EXPECT_FALSE(policies->flags.requireLower);
    EXPECT_FALSE(policies->flags.allowDefault);
    // The force switch was turned off above, so the User PIN must not be marked expired.
    EXPECT_FALSE(Backend::getTokenInfo(tid).userPinExpired) << "the User was not forced";
}

TEST(PinPolicyChangerDialog, ForcesTheUserToChangeThePin)
{
    const tid_t tid = loggedInAdmin(kTouchKey);
    // Captured before the dialog so the comparison below proves that the policies were left
    // untouched.
    const auto before = Backend::getPinPoliciesInfo(tid);
    PinPolicyChangerDialog dialog(tid);
    FrontendTest::host(dialog, 760);
    ASSERT_NE(dialog.policiesPage(), nullptr);
    // As opened: force on, policies off.
    FrontendTest::visibleButton(*dialog.policiesPage(), "Change")->click();
    EXPECT_EQ(FrontendTest::waitForOutcome(dialog).text, "PIN-code policies\nsuccessfully changed");
    // Only the force switch was on, so the stored policies must equal those read before the dialog
    // opened.
    EXPECT_EQ(Backend::getPinPoliciesInfo(tid), before) << "no policies were written";

    // Expiry is checked under a fresh User login, the case in which the change is demanded.
    Backend::logout(tid);
    Backend::login(tid, UserType::User, kUserPin);
    const Token info = Backend::getTokenInfo(tid);
    EXPECT_TRUE(info.pinExpirySupported);
    EXPECT_TRUE(info.userPinExpired) << "the next User login demands a change";
}

TEST(TouchSettingsDialog, WritesTheSettingsAndKeepsAValueOutsideTheLists)
{
    const tid_t tid = loggedInAdmin(kTouchKey);
    // value() throws std::bad_optional_access if the token reports no touch settings, which fails
    // the test at once.
    const Backend::Types::TouchSettings opened = Backend::getTouchSettings(tid).value();
    TouchSettingsDialog dialog(tid);
    FrontendTest::host(dialog, 760);
    auto* page = dialog.settingsPage();
    ASSERT_NE(page, nullptr);
    // The page starts from the token's values: the stream switch is on only when the stored mode
    // is 1, and both times are shown through secondsText.
    EXPECT_EQ(page->streamSwitch()->isChecked(), opened.mode == 1);
    EXPECT_EQ(page->rememberChooser()->currentText(), Primitives::TouchSettingsPage::secondsText(opened.rememberTime));
    EXPECT_EQ(page->waitChooser()->currentText(), Primitives::TouchSettingsPage::secondsText(opened.waitTime));

    // Only the wait time changes; mode and remember time must come back unchanged.
    page->waitChooser()->select("12 seconds");
    FrontendTest::saveSettled(dialog, "admin_touch_dialog");
    page->changeButton()->click();
    EXPECT_EQ(FrontendTest::waitForOutcome(dialog).text, "Touch button settings successfully changed");

    // One call with all three; the remember time the lists lack (15 s in the
    // demo set) is written back as it was.
    const Backend::Types::TouchSettings written = Backend::getTouchSettings(tid).value();
    EXPECT_EQ(written.mode, opened.mode);
    EXPECT_EQ(written.rememberTime, opened.rememberTime);
    EXPECT_EQ(written.waitTime, 12u);
}

TEST(TouchSettingsDialog, StreamSigningAndTimesRoundTrip)
{
    const tid_t tid = loggedInAdmin(kTouchKey);
    const Backend::Types::TouchSettings opened = Backend::getTouchSettings(tid).value();
    TouchSettingsDialog dialog(tid);
    FrontendTest::host(dialog, 760);
    auto* page = dialog.settingsPage();
    ASSERT_NE(page, nullptr);
    // Flips stream signing relative to the token: a stored mode 1 becomes 0 and any other mode
    // becomes 1, as the expectation below computes.
    page->streamSwitch()->setChecked(opened.mode != 1);
    // This entry is written as a remember time of 0.
    page->rememberChooser()->select("Don't memorize");
    page->waitChooser()->select("30 seconds");
    page->changeButton()->click();
    EXPECT_EQ(FrontendTest::waitForOutcome(dialog).text, "Touch button settings successfully changed");
    // For a token opened with mode 1 the expected settings are {0, 0, 30}.
    EXPECT_EQ(Backend::getTouchSettings(tid), (Backend::Types::TouchSettings{opened.mode == 1 ? 0 : 1, 0, 30}));
}

// Turns the block's default switch off before typing, and puts the same PIN in both fields so that
// they match.
void typePins(Primitives::PinSettings& block, const char* pin)
{
    block.defaultSwitch()->setChecked(false);
    block.newPinField()->pinEdit()->setText(pin);
    block.confirmField()->pinEdit()->setText(pin);
}

TEST(FormatTokenDialog, FormatsWithNewPinsRetriesLabelAndPolicies)
{
    const tid_t tid = loggedInAdmin(kTouchKey);
    // The second argument asks for the Admin PIN when needed; the Admin is already logged in, so
    // the format page is there at once.
    FormatTokenDialog dialog(tid, true);
    FrontendTest::host(dialog, 760);
    auto* page = dialog.formatPage();
    ASSERT_NE(page, nullptr);
    page->nameField()->setText("Formatted");
    Primitives::PinSettings& user = *page->userBlock();
    user.minLengthChooser()->select("7");
    user.attemptsChooser()->select("5");
    typePins(user, "user-pin-1");
    // Emitting the switch signal as the button would shows the Admin block; the User block keeps
    // the values set above, as the logins below prove.
    emit page->userTypeSwitch()->switched(Primitives::UserTypeButton::Admin);
    Primitives::PinSettings& admin = *page->adminBlock();
    admin.minLengthChooser()->select("8");
    admin.attemptsChooser()->select("4");
    typePins(admin, "admin-pin-2");
    // Checked after the format as userPinChanger on the token info.
    page->changeRightChooser()->select("Admin");
    ASSERT_NE(page->policiesSwitch(), nullptr);
    // With the policies switch on, Continue leads to a second page instead of formatting at once.
    page->policiesSwitch()->setChecked(true);
    FrontendTest::saveSettled(dialog, "admin_format_dialog");
    ASSERT_TRUE(page->continueButton()->isEnabled());
    page->continueButton()->click();

    auto* policies = dialog.pinPoliciesPage();
    ASSERT_NE(policies, nullptr);
    // The dialog must have moved on to the policies page; nothing is formatted yet.
    EXPECT_EQ(dialog.currentPage(), policies);
    policies->policiesSwitch()->setChecked(true);
    policies->lengthChooser()->select("10");
    policies->lowercaseBox()->setChecked(true);
    // History off is read back as a history depth of 0 after the format.
    policies->historyBox()->setChecked(false);
    policies->forceSwitch()->setChecked(false);
    FrontendTest::saveSettled(dialog, "admin_format_dialog_policies");
    // Change on the policies page starts the format with the values of both pages.
    FrontendTest::visibleButton(*policies, "Change")->click();
    EXPECT_EQ(FrontendTest::waitForOutcome(dialog).text, "Formatting completed successfully");
    FrontendTest::saveSettled(dialog, "admin_format_dialog_done");

    Backend::logout(tid);
    // The old demo User PIN must fail, proving the new PINs replaced it.
    EXPECT_THROW(Backend::login(tid, UserType::User, kUserPin), Backend::PinIncorrectException);
    ASSERT_NO_THROW(Backend::login(tid, UserType::User, "user-pin-1"));
    Backend::logout(tid);
    ASSERT_NO_THROW(Backend::login(tid, UserType::Admin, "admin-pin-2"));
    const Token info = Backend::getTokenInfo(tid);
    EXPECT_EQ(info.label, "Formatted");
    EXPECT_EQ(info.userRetriesMax, 5u);
    EXPECT_EQ(info.adminRetriesMax, 4u);
    // The change-right chooser was set to "Admin" on the format page.
    EXPECT_EQ(info.userPinChanger, 2u);
    EXPECT_EQ(info.minUserPinLength, 7);
    EXPECT_EQ(info.minAdminPinLength, 8);
    EXPECT_FALSE(info.userPinExpired);
    const auto written = Backend::getPinPoliciesInfo(tid);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->minPinLength, 10);
    EXPECT_EQ(written->historyDepth, 0);
    EXPECT_TRUE(written->flags.requireLower);
}

// Ruling: kept defaults give the factory PINs of the setting the backend
// formats with, and the page says which they are.
TEST(FormatTokenDialog, KeptDefaultsGiveTheFactoryPinsThePageShows)
{
    const tid_t tid = loggedInAdmin(kFlashKey);
    FormatTokenDialog dialog(tid, true);
    FrontendTest::host(dialog, 760);
    auto* page = dialog.formatPage();
    ASSERT_NE(page, nullptr);
    // Built with no arguments, the same source of factory PINs the format is expected to use, so
    // the test does not hard-code them.
    const Backend::FactoryDefaults defaults;
    // Converted from data() and size(), so the length is explicit rather than taken from a
    // terminator.
    const QString userPin = QString::fromUtf8(defaults.userPin().data(), int(defaults.userPin().size()));
    const QString adminPin = QString::fromUtf8(defaults.adminPin().data(), int(defaults.adminPin().size()));
    EXPECT_TRUE(page->userBlock()->factoryPinLabel()->text().endsWith(userPin));
    EXPECT_TRUE(page->adminBlock()->factoryPinLabel()->text().endsWith(adminPin));
    // The default switches are left as opened, so the format keeps the factory PINs.
    page->formatButton()->click();
    EXPECT_EQ(FrontendTest::waitForOutcome(dialog).text, "Formatting completed successfully");
    Backend::logout(tid);
    EXPECT_NO_THROW(Backend::login(tid, UserType::User, userPin.toStdString()));
    Backend::logout(tid);
    EXPECT_NO_THROW(Backend::login(tid, UserType::Admin, adminPin.toStdString()));
    const Token info = Backend::getTokenInfo(tid);
    // The backend marks both PINs as the factory ones after such a format.
    EXPECT_TRUE(info.userPinIsDefault);
    EXPECT_TRUE(info.adminPinIsDefault);
}

TEST(FormatTokenDialog, FlashWarningOnTheFlashModelOnly)
{
    // One row per token: its serial, whether the flash warning is expected and the smallest
    // minimal length the chooser offers.
    struct Kind {
        std::uint64_t serial;
        bool warning;
        const char* lowestLength;
    };
    // Only the first entry expects the warning; only the third offers lengths from 1.
    for (const Kind& kind : {Kind{0x3A5F0102, true, "6"}, Kind{0x3A5F0101, false, "6"}, Kind{0x3A5F0103, false, "1"}}) {
        const tid_t tid = tokenWithSerial(kind.serial);
        // No Admin prompt is requested, so the page is built even without any login.
        FormatTokenDialog dialog(tid, false);
        FrontendTest::host(dialog, 760);
        ASSERT_NE(dialog.formatPage(), nullptr);
        auto* warning = dialog.formatPage()->findChild<Primitives::Kv3WarningWidget*>();
        EXPECT_EQ(warning != nullptr, kind.warning) << std::hex << kind.serial;
        if (warning != nullptr) {
            // Without an Admin login the warning has no link label; the window test logs in first
            // and finds one.
            EXPECT_EQ(warning->linkLabel(), nullptr) << "no Admin login: the advice to save files";
            FrontendTest::saveSettled(dialog, "admin_format_dialog_flash");
        }
        // Storage-only tokens offer minimal lengths from 1, the others from 6.
        dialog.formatPage()->userBlock()->minLengthChooser()->select("1");
        // Where the list starts at 6, asking for "1" leaves the chooser showing "6", as the
        // expectation requires.
        EXPECT_EQ(dialog.formatPage()->userBlock()->minLengthChooser()->currentText(), kind.lowestLength);
    }
}

// A mode the table lacks shows as "off" and is written back as it was,
// unless the user turns stream signing on.
TEST(TouchSettingsDialog, UnknownModeIsKeptUnlessChanged)
{
    // Mode 7 is not among the modes the page knows, with remember time 2 and wait time 10.
    const Backend::Types::TouchSettings opened{7, 2, 10};
    const auto page = TouchSettingsDialog::toPage(opened);
    EXPECT_NE(page.streamSigning, 1);
    // Stream signing left off keeps the unknown mode 7 while the new times 3 and 12 are taken.
    EXPECT_EQ(TouchSettingsDialog::toBackend({0, 3, 12}, opened), (Backend::Types::TouchSettings{7, 3, 12}));
    // Turning stream signing on writes mode 1, replacing the unknown one.
    EXPECT_EQ(TouchSettingsDialog::toBackend({1, 2, 10}, opened), (Backend::Types::TouchSettings{1, 2, 10}));
    const Backend::Types::TouchSettings on{1, 0, 5};
    EXPECT_EQ(TouchSettingsDialog::toPage(on).streamSigning, 1);
    // A known mode is written as chosen: mode 1 switched off becomes 0.
    EXPECT_EQ(TouchSettingsDialog::toBackend({0, 0, 5}, on).mode, 0);
}

// Without the Admin logged in each dialog asks for the Admin PIN first (the
// User's login does not do); closing the prompt closes the dialog with no
// page built and nothing written.
template <typename Dialog, typename... Args>
void expectRefusal(const char* picture, Args... args)
{
    // Owned by a unique_ptr, so the dialog is deleted when the helper returns, whatever
    // closeRequested leads to.
    auto dialog = std::make_unique<Dialog>(args...);
    FrontendTest::host(*dialog, 760);
    // The prompt is the overlay over the dialog; it is null when no PIN is asked for.
    auto* prompt = dynamic_cast<AskPinDialog*>(dialog->overlay());
    ASSERT_NE(prompt, nullptr) << picture;
    FrontendTest::saveSettled(*dialog, picture);
    // The spy is attached before the click so the single emission is counted.
    QSignalSpy closed(dialog.get(), &Primitives::Dialog::closeRequested);
    ASSERT_NE(FrontendTest::visibleButton(*prompt->pinPage(), "Close"), nullptr);
    FrontendTest::visibleButton(*prompt->pinPage(), "Close")->click();
    EXPECT_EQ(closed.count(), 1) << picture;
    // No page was built, since the prompt never succeeded.
    EXPECT_EQ(dialog->currentPage(), nullptr) << picture;
}

TEST(AdminDialogs, RefuseWithoutAnAdminLogin)
{
    const tid_t tid = tokenWithSerial(kTouchKey);
    // A User login only; the dialogs must still ask for the Admin PIN.
    Backend::login(tid, UserType::User, kUserPin);
    // Snapshots of what the dialogs could write, compared after the three refusals.
    const auto policies = Backend::getPinPoliciesInfo(tid);
    const auto touch = Backend::getTouchSettings(tid);
    expectRefusal<PinPolicyChangerDialog>("admin_pin_policies_dialog_login", tid);
    expectRefusal<TouchSettingsDialog>("admin_touch_dialog_login", tid);
    expectRefusal<FormatTokenDialog>("admin_format_dialog_login", tid, true);
    EXPECT_EQ(Backend::getPinPoliciesInfo(tid), policies);
    EXPECT_EQ(Backend::getTouchSettings(tid), touch);
    EXPECT_EQ(Backend::getTokenInfo(tid).label, "Touch Key");
}

TEST(AdminDialogs, AdminPinPromptLeadsToThePage)
{
    const tid_t tid = tokenWithSerial(kTouchKey);
    TouchSettingsDialog dialog(tid);
    FrontendTest::host(dialog, 760);
    auto* prompt = dynamic_cast<AskPinDialog*>(dialog.overlay());
    ASSERT_NE(prompt, nullptr);
    // keyClicks types the PIN as key events, as a user would, rather than setting the text.
    QTest::keyClicks(prompt->pinPage()->pinField()->pinEdit(), kAdminPin);
    prompt->pinPage()->continueButton()->click();
    // The page appears only after the login has gone through, so it is waited for.
    EXPECT_TRUE(FrontendTest::waitUntil([&] { return dialog.settingsPage() != nullptr; }));
    EXPECT_EQ(dialog.currentPage(), dialog.settingsPage());
    // The prompt's login leaves the token at Admin access.
    EXPECT_EQ(Backend::getAccessLevel(tid), Token::AccessLevel::Admin);
}

// Without askAdminPin the format asks for no PIN, whoever is logged in.
TEST(FormatTokenDialog, WithoutAskAdminPinNoPrompt)
{
    // No login at all, and the second argument asks for no PIN.
    FormatTokenDialog dialog(tokenWithSerial(kTouchKey), false);
    EXPECT_NE(dialog.formatPage(), nullptr);
    // A null overlay means no prompt is shown over the page.
    EXPECT_EQ(dialog.overlay(), nullptr);
}

} // namespace
