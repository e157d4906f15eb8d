// The administration page through the real main window on the stand-in with
// the real backend: each action opens its dialog in the side panel, asks for
// the Admin PIN when nobody is logged in as Admin, and what the dialog writes
// is read back from the token; the page rebuilds after a change.
#include "backend/backend_interface.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/change_label_dialog.h"
#include "frontend/app/change_pin_dialog.h"
#include "frontend/app/unlock_pin_dialog.h"
#include "frontend/app/format_token_dialog.h"
#include "frontend/app/pages/administration.h"
#include "frontend/app/pages/administration_field.h"
#include "frontend/app/pin_policy_changer_dialog.h"
#include "frontend/app/touch_settings_dialog.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/kv3_warning_widget.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/message_box.h"
#include "frontend/primitives/normal_menu_choose.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/page_navigator.h"
#include "frontend/primitives/pin_code_policies_page.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/touch_settings_page.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/frontend/support/dialog_results.h"
#include "tests/frontend/support/main_window_fixture.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using namespace MainWindowTest;
using Backend::Types::tid_t;
using Backend::UserType;
using Primitives::BaseMenuChoose;

// Adds to the window fixture the steps the administration tests repeat: opening the page for a
// token, finding a row's button and answering the Admin PIN prompt.
class AdministrationThroughWindow : public MainWindowFixture {
protected:
    // Control mode on, the token chosen and its Administration page open.
    Page::Administration* openAdministration(const std::string& label)
    {
        // The backend enters control mode and the window's signal is emitted by hand, the same
        // announcement the window makes for its own switch.
        Backend::enableGodMode("");
        emit window().godModeChanged();
        selectToken(label);
        chooseMenuEntry(BaseMenuChoose::Administration);
        Page::Administration* page = nullptr;
        // The page the current token's menu shows (an earlier token's page
        // may still await deletion).
        EXPECT_TRUE(waitUntil([&] {
            // The page is looked up again on each pass through the side menu's navigator, since
            // the menu is rebuilt when the token changes.
            auto* menu = dynamic_cast<Primitives::NormalMenuChoose*>(window().sideMenu());
            page = menu != nullptr && menu->navigator() != nullptr
                       ? dynamic_cast<Page::Administration*>(menu->navigator()->currentPage())
                       : nullptr;
            // A page that exists but is not yet visible is not taken.
            return page != nullptr && page->isVisible();
        }));
        settle();
        return page;
    }

    // The button of the page's row whose title is `row`.
    static Primitives::TextButton* rowButton(Page::Administration& page, const QString& row, const QString& button)
    {
        // Deletes widgets that await deletion first, since findChildren would otherwise still
        // return the rows of a page rebuilt after a change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* field : page.findChildren<QWidget*>()) {
            if (dynamic_cast<Page::AdministrationField*>(field) == nullptr) continue;
            bool titled = false;
            // A row counts as titled when any label's text equals the title exactly, markup
            // included, as in "<b>User</b> PIN-code".
            for (auto* label : field->findChildren<Primitives::Label*>()) titled |= label->text() == row;
            if (!titled) continue;
            for (auto* candidate : field->findChildren<Primitives::TextButton*>())
                if (candidate->text() == button) return candidate;
        }
        // Null when no row has that title or the row has no button with that text.
        return nullptr;
    }

    // Types the Admin PIN into the prompt over the dialog and submits it.
    void logInAsAdmin(Primitives::Dialog& dialog, const char* pin = interface_test::kAdminPin)
    {
        AskPinDialog* prompt = nullptr;
        // The prompt may appear only after the dialog is shown, so it is assigned inside the
        // predicate until it exists.
        ASSERT_TRUE(waitUntil([&] { return (prompt = dynamic_cast<AskPinDialog*>(dialog.overlay())) != nullptr; }));
        QTest::keyClicks(prompt->pinPage()->pinField()->pinEdit(), pin);
        click(prompt->pinPage()->continueButton());
    }
};

TEST_F(AdministrationThroughWindow, SetsPinPoliciesAndForcesTheUserPinChange)
{
    Page::Administration* page = openAdministration("Touch Key");
    ASSERT_NE(page, nullptr);
    saveScreenshot("admin_window_page");
    click(rowButton(*page, "PIN-code policies settings", "Change"));
    auto* dialog = dynamic_cast<PinPolicyChangerDialog*>(waitForDialog());
    ASSERT_NE(dialog, nullptr);
    // The policies dialog is hosted with no token bound, unlike the touch-settings dialog below.
    EXPECT_FALSE(window().hostedDialogToken().has_value()) << "the policies dialog is not bound to the token";
    settle();
    saveScreenshot("admin_window_policies_login");
    // openAdministration only turns on control mode and logs nobody in, so the dialog asks for the
    // Admin PIN first.
    logInAsAdmin(*dialog);
    // The page is built only after the login succeeds.
    ASSERT_TRUE(waitUntil([&] { return dialog->policiesPage() != nullptr; }));
    auto* policies = dialog->policiesPage();
    policies->policiesSwitch()->setChecked(true);
    policies->lengthChooser()->select("12");
    policies->specialBox()->setChecked(true);
    settle();
    saveScreenshot("admin_window_policies_page");
    click(findChildWith<Primitives::TextButton>(policies, "Change"));
    EXPECT_EQ(waitForOutcome(*dialog).text, "PIN-code policies\nsuccessfully changed");
    saveScreenshot("admin_window_policies_done");

    // Looked up by label after the dialog closed; the policies change leaves the label as it was.
    const tid_t tid = tokenWithLabel("Touch Key");
    const auto written = Backend::getPinPoliciesInfo(tid);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->minPinLength, 12);
    EXPECT_TRUE(written->flags.requireSpecial);
    // The force switch was left as opened, on, so the next User login must find the PIN expired.
    Backend::logout(tid);
    Backend::login(tid, UserType::User, interface_test::kUserPin);
    const auto info = Backend::getTokenInfo(tid);
    EXPECT_TRUE(info.pinExpirySupported && info.userPinExpired) << "the next User login demands the change";
}

TEST_F(AdministrationThroughWindow, SetsTheTouchSettings)
{
    Page::Administration* page = openAdministration("Touch Key");
    ASSERT_NE(page, nullptr);
    click(rowButton(*page, "Touch button settings", "Change"));
    auto* dialog = dynamic_cast<TouchSettingsDialog*>(waitForDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(window().hostedDialogToken().has_value());
    logInAsAdmin(*dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->settingsPage() != nullptr; }));
    auto* settings = dialog->settingsPage();
    // Flips stream signing from what the token showed, so the write always changes the mode.
    settings->streamSwitch()->setChecked(!settings->streamSwitch()->isChecked());
    settings->waitChooser()->select("25 seconds");
    settings->rememberChooser()->select("2 seconds");
    settle();
    saveScreenshot("admin_window_touch_page");
    click(settings->changeButton());
    EXPECT_EQ(waitForOutcome(*dialog).text, "Touch button settings successfully changed");
    const auto written = Backend::getTouchSettings(tokenWithLabel("Touch Key"));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->waitTime, 25u);
    EXPECT_EQ(written->rememberTime, 2u);
}

TEST_F(AdministrationThroughWindow, FormatsAndThePageShowsTheNewName)
{
    Page::Administration* page = openAdministration("Touch Key");
    ASSERT_NE(page, nullptr);
    // The format row offers "Perform" rather than "Change".
    click(rowButton(*page, "Zorvana Formatting", "Perform"));
    auto* dialog = dynamic_cast<FormatTokenDialog*>(waitForDialog());
    ASSERT_NE(dialog, nullptr);
    logInAsAdmin(*dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->formatPage() != nullptr; }));
    auto* format = dialog->formatPage();
    format->nameField()->setText("Renewed");
    // Both blocks drop the default PINs and take 6 attempts, checked below as both maximum retry
    // counts.
    for (auto* block : {format->userBlock(), format->adminBlock()}) {
        block->defaultSwitch()->setChecked(false);
        block->attemptsChooser()->select("6");
    }
    QTest::keyClicks(format->userBlock()->newPinField()->pinEdit(), "user-pin-9");
    QTest::keyClicks(format->userBlock()->confirmField()->pinEdit(), "user-pin-9");
    QTest::keyClicks(format->adminBlock()->newPinField()->pinEdit(), "admin-pin-9");
    QTest::keyClicks(format->adminBlock()->confirmField()->pinEdit(), "admin-pin-9");
    settle();
    saveScreenshot("admin_window_format_page");
    click(format->formatButton());
    EXPECT_EQ(waitForOutcome(*dialog).text, "Formatting completed successfully");
    saveScreenshot("admin_window_format_done");

    // The label is now "Renewed", so the token is found by serial rather than by its old label.
    const tid_t tid = tokenWithSerial(interface_test::kTouchKey);
    Backend::logout(tid);
    ASSERT_NO_THROW(Backend::login(tid, UserType::User, "user-pin-9"));
    Backend::logout(tid);
    ASSERT_NO_THROW(Backend::login(tid, UserType::Admin, "admin-pin-9"));
    const auto info = Backend::getTokenInfo(tid);
    EXPECT_EQ(info.label, "Renewed");
    EXPECT_EQ(info.userRetriesMax, 6u);
    EXPECT_EQ(info.adminRetriesMax, 6u);
}

TEST_F(AdministrationThroughWindow, NameChangeWhileTheUserPinMustChangeShowsTheMessage)
{
    // For this token the test expects a message box instead of the name dialog.
    Page::Administration* page = openAdministration("NFC Card");
    ASSERT_NE(page, nullptr);
    click(rowButton(*page, "Zorvana Name", "Change"));
    Primitives::MessageBox* box = waitForMessageBox();
    ASSERT_NE(box, nullptr);
    // The message is found by its text among the box's children.
    EXPECT_NE(findChildWith<QWidget>(box, "To continue, the User's PIN must be changed"), nullptr);
    settle();
    saveScreenshot("admin_window_must_change_message");
}

TEST_F(AdministrationThroughWindow, ClosingTheAdminPromptChangesNothing)
{
    Page::Administration* page = openAdministration("Touch Key");
    ASSERT_NE(page, nullptr);
    const tid_t tid = tokenWithLabel("Touch Key");
    // Snapshot compared once the prompt has been closed.
    const auto touch = Backend::getTouchSettings(tid);
    click(rowButton(*page, "Touch button settings", "Change"));
    // A QPointer turns null when the dialog is deleted, so the close can be waited for without a
    // dangling pointer.
    QPointer<Primitives::Dialog> dialog = waitForDialog();
    ASSERT_FALSE(dialog.isNull());
    AskPinDialog* prompt = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (prompt = dynamic_cast<AskPinDialog*>(dialog->overlay())) != nullptr; }));
    click(findChildWith<Primitives::TextButton>(prompt, "Close"));
    // Closing the prompt must close and delete the whole dialog, not just the prompt.
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); })) << "the whole dialog closes";
    EXPECT_EQ(Backend::getTouchSettings(tid), touch);
    // The closed prompt left no Admin login behind.
    EXPECT_NE(Backend::getAccessLevel(tid), Backend::Types::Token::AccessLevel::Admin);
}

// The PIN and label rows open the PIN and label dialogs, bound to the token.
TEST_F(AdministrationThroughWindow, PinAndLabelRowsOpenTheirDialogs)
{
    // The last argument is a typed null pointer used only to carry the expected dialog type into
    // the generic lambda.
    const auto opens = [&](Page::Administration* page, const char* row, const char* button, auto* type) {
        using Expected = std::remove_pointer_t<decltype(type)>;
        Primitives::TextButton* target = rowButton(*page, row, button);
        ASSERT_NE(target, nullptr) << row;
        click(target);
        QPointer<Primitives::Dialog> dialog = waitForDialog();
        ASSERT_FALSE(dialog.isNull()) << row;
        EXPECT_NE(dynamic_cast<Expected*>(dialog.data()), nullptr) << row;
        EXPECT_TRUE(window().hostedDialogToken().has_value()) << row;
        // The dialog is closed directly, and the next row waits until the window hosts nothing.
        dialog->onClose();
        EXPECT_TRUE(waitUntil([&] { return window().hostedDialog() == nullptr; })) << row;
        settle();
    };
    Page::Administration* page = openAdministration("Touch Key");
    ASSERT_NE(page, nullptr);
    opens(page, "<b>User</b> PIN-code", "Change", static_cast<ChangePinDialog*>(nullptr));
    opens(page, "<b>Admin</b> PIN-code", "Change", static_cast<ChangePinDialog*>(nullptr));
    opens(page, "Zorvana Name", "Change", static_cast<ChangeLabelDialog*>(nullptr));
    // The Bluetooth token's User PIN is blocked: "Unlock" is offered.
    page = openAdministration("Bluetooth Key");
    ASSERT_NE(page, nullptr);
    opens(page, "<b>User</b> PIN-code", "Unlock", static_cast<UnlockPinDialog*>(nullptr));
}

class FlashModelThroughWindow : public AdministrationThroughWindow {
protected:
    // Loads only the token-kinds set, which holds the model this test opens.
    std::vector<std::vector<std::string>> tokenSets() const override { return {{"kinds"}}; }
};

TEST_F(FlashModelThroughWindow, FormatWarnsOfTheFlashDrive)
{
    Page::Administration* page = openAdministration("VPX 3.0 Flash");
    ASSERT_NE(page, nullptr);
    click(rowButton(*page, "Zorvana Formatting", "Perform"));
    auto* dialog = dynamic_cast<FormatTokenDialog*>(waitForDialog());
    ASSERT_NE(dialog, nullptr);
    logInAsAdmin(*dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->formatPage() != nullptr; }));
    auto* warning = dialog->formatPage()->findChild<Primitives::Kv3WarningWidget*>();
    ASSERT_NE(warning, nullptr);
    // Unlike the dialog test run without a login, the warning carries its link once the Admin has
    // logged in.
    EXPECT_NE(warning->linkLabel(), nullptr) << "after the Admin login: the Learn more link";
    settle();
    saveScreenshot("admin_window_format_flash");
}

} // namespace
