// The PIN and label dialogs through the real main window on the stand-in's
// demo tokens with the real backend: opened from the side menu's PIN line or
// hosted as the administration page hosts them, each outcome read back from
// the token (the label through pkcs11-tool in its own process), and a dialog
// whose token is removed closing with the window's message. CTest runs each
// case in a process of its own (one backend start per process).
#include "backend/backend_interface.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/app/change_label_dialog.h"
#include "frontend/app/change_pin_dialog.h"
#include "frontend/app/main_window.h"
#include "frontend/app/unlock_pin_dialog.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/change_label_page.h"
#include "frontend/primitives/change_pin_page.h"
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/login_info.h"
#include "frontend/primitives/message_box.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"
#include "frontend/primitives/token.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/interface/object_test_support.h"
#include "tests/frontend/support/demo_backend.h"
#include "tests/frontend/support/main_window_fixture.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace MainWindowTest;
using FrontendTest::logsIn;
using AccessLevel = Backend::Types::Token::AccessLevel;
using Backend::UserType;
using Backend::Types::tid_t;
using Primitives::ChangePinPage;

// Each helper waits on the fixture's event loop (waitUntil, settle) rather than sleeping, because
// the dialogs finish their work in background backend calls. A helper that finds nothing records a
// non-fatal failure and returns null or empty, and callers then ASSERT on what came back.
class PinDialogsInTheWindow : public MainWindowFixture {
protected:
    // The dialog the window hosts, as its own class; null (and a failed test) when another.
    template <typename D>
    D* hosted()
    {
        // The dynamic_cast yields null when the window hosts a dialog of another class, and
        // EXPECT_NE reports that. Each caller still decides whether to stop.
        auto* dialog = dynamic_cast<D*>(waitForDialog());
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // Hosts the dialog for the token as the administration page does.
    template <typename D>
    D* open(D* dialog, tid_t token)
    {
        window().showDialog(dialog, token);
        // Settling after showDialog lets the dialog's pages be built and laid out before any field
        // is typed into or screenshot.
        settle();
        return dialog;
    }

    // The outcome page the dialog shows once its background call is back.
    Primitives::StatusDialogPage* outcome(Primitives::Dialog* dialog)
    {
        Primitives::StatusDialogPage* page = nullptr;
        // The wait ends only once the overlay is a status page that holds a button. A status page
        // with no button yet is not taken as the outcome.
        EXPECT_TRUE(waitUntil([&] {
            page = dynamic_cast<Primitives::StatusDialogPage*>(dialog->overlay());
            return page != nullptr && page->findChild<Primitives::TextButton*>() != nullptr;
        }));
        // Settling again lets the page finish painting before callers read labels or take
        // screenshots.
        settle();
        return page;
    }
    QString outcomeText(Primitives::Dialog* dialog)
    {
        Primitives::StatusDialogPage* page = outcome(dialog);
        // Without an outcome page the result is an empty string, so callers' EXPECT_EQ fail with a
        // readable difference instead of a null dereference.
        return page != nullptr ? page->textLabel()->text() : QString();
    }

    void typeInto(Primitives::PinEdit* field, const QString& text)
    {
        // The field is cleared first so a second call replaces the text rather than appending to
        // it. keyClicks sends key events, so the page's own checks run as they would for a user.
        field->clear();
        QTest::keyClicks(field, text);
    }
    void requestChange(ChangePinDialog* dialog, const QString& current, const QString& newPin)
    {
        ChangePinPage* page = dialog->changePage();
        // ASSERT_NE returns only from this helper, not from the test, so the test goes on and its
        // later checks fail instead.
        ASSERT_NE(page, nullptr);
        typeInto(page->pinField(ChangePinPage::CurrentPin)->pinEdit(), current);
        typeInto(page->pinField(ChangePinPage::NewPin)->pinEdit(), newPin);
        // The confirmation gets the same new PIN, so a mismatch can never be what keeps the button
        // off.
        typeInto(page->pinField(ChangePinPage::Confirmation)->pinEdit(), newPin);
        // The button must be on before the click. A refusal that follows therefore comes from the
        // token, not from the page's rules.
        ASSERT_TRUE(page->changeButton()->isEnabled());
        click(page->changeButton());
    }
    void submitPin(Primitives::Dialog* dialog, const QString& pin)
    {
        // A dialog that needs a PIN shows an AskPinDialog as its overlay first; any other overlay
        // means the PIN prompt is not up.
        auto* prompt = dynamic_cast<AskPinDialog*>(dialog->overlay());
        ASSERT_NE(prompt, nullptr) << "the dialog asks for a PIN first";
        typeInto(prompt->pinPage()->pinField()->pinEdit(), pin);
        click(prompt->pinPage()->continueButton());
    }
    // Closes the outcome page; the window lets the dialog go.
    void closeOutcome(Primitives::Dialog* dialog)
    {
        // The QPointer turns null once the dialog is destroyed, so the wait can watch for deletion
        // without touching freed memory.
        const QPointer<Primitives::Dialog> watched = dialog;
        // outcome waits for the page again, so closeOutcome works right after outcomeText as well
        // as on its own.
        click(findChildWith<Primitives::TextButton>(outcome(dialog), "Close"));
        EXPECT_TRUE(waitUntil([&] { return watched.isNull(); }));
        EXPECT_EQ(window().hostedDialog(), nullptr);
    }

};

TEST_F(PinDialogsInTheWindow, UserPinChangedFromTheSideMenu)
{
    // The NFC card's User PIN must be changed: its menu offers the change.
    selectToken("NFC Card");
    const tid_t nfc = tokenWithLabel("NFC Card");
    Primitives::LoginInfo* line = nullptr;
    // The loop keeps the last LoginInfo in the side menu whose text mentions a needed change; the
    // NFC card's pending User PIN change is what produces that line.
    for (auto* info : window().sideMenu()->findChildren<Primitives::LoginInfo*>())
        if (info->text().contains("Need to change")) line = info;
    ASSERT_NE(line, nullptr);
    click(line);
    auto* dialog = hosted<ChangePinDialog>();
    ASSERT_NE(dialog, nullptr);
    // The window records which token the hosted dialog belongs to, here the one whose menu line
    // was clicked.
    EXPECT_EQ(window().hostedDialogToken(), nfc);
    settle();
    saveScreenshot("window_change_user_pin_page");

    requestChange(dialog, interface_test::kUserPin, "24681357");
    EXPECT_EQ(outcomeText(dialog), "PIN code changed successfully");
    saveScreenshot("window_change_user_pin_success");
    // The expiry flag is read from the backend directly, so this checks the token itself, not the
    // window's picture of it.
    EXPECT_FALSE(Backend::getTokenInfo(nfc).userPinExpired) << "the pending change is settled";
    closeOutcome(dialog);
    EXPECT_TRUE(logsIn(nfc, UserType::User, "24681357"));
}

TEST_F(PinDialogsInTheWindow, AdminPinChanged)
{
    selectToken("Flash Key");
    const tid_t flash = tokenWithLabel("Flash Key");
    auto* dialog = open(new ChangePinDialog(flash, UserType::Admin), flash);
    requestChange(dialog, interface_test::kAdminPin, "97531864");
    EXPECT_EQ(outcomeText(dialog), "PIN code changed successfully");
    saveScreenshot("window_change_admin_pin_success");
    closeOutcome(dialog);
    EXPECT_TRUE(logsIn(flash, UserType::Admin, "97531864"));
    // The old Administrator PIN must fail, which shows the change replaced it rather than adding a
    // PIN.
    EXPECT_FALSE(logsIn(flash, UserType::Admin, interface_test::kAdminPin));
}

TEST_F(PinDialogsInTheWindow, TooShortPinsRefused)
{
    selectToken("Touch Key");
    // The rules of the token's policies keep "Change" off...
    const tid_t touch = tokenWithLabel("Touch Key");
    auto* dialog = open(new ChangePinDialog(touch, UserType::User), touch);
    ChangePinPage* page = dialog->changePage();
    typeInto(page->pinField(ChangePinPage::CurrentPin)->pinEdit(), interface_test::kUserPin);
    typeInto(page->pinField(ChangePinPage::NewPin)->pinEdit(), "1357");
    typeInto(page->pinField(ChangePinPage::Confirmation)->pinEdit(), "1357");
    // With these four digits the page's policy rules keep the button off, so nothing reaches the
    // token.
    EXPECT_FALSE(page->changeButton()->isEnabled());
    settle();
    saveScreenshot("window_change_pin_rules");
    // The first dialog is closed before the Flash Key dialog is hosted.
    window().closeDialog();

    // ...and the token refuses what no rule on the page covers.
    const tid_t flash = tokenWithLabel("Flash Key");
    auto* admin = open(new ChangePinDialog(flash, UserType::Admin), flash);
    // On Flash Key the page accepts "123", as requestChange asserts, so the refusal shown next
    // comes from the token's policies.
    requestChange(admin, interface_test::kAdminPin, "123");
    const Primitives::StatusDialogPage* refused = outcome(admin);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->textLabel()->text(), "PIN code does not meet PIN policies");
    EXPECT_EQ(refused->titleLabel()->text(), "Can't change Administrator PIN-code");
    saveScreenshot("window_change_pin_too_short");
    // The unchanged Administrator PIN still logs in after the refusal.
    EXPECT_TRUE(logsIn(flash, UserType::Admin, interface_test::kAdminPin));
}

TEST_F(PinDialogsInTheWindow, WrongPinShowsTheTriesLeftOnTheToken)
{
    selectToken("Flash Key");
    const tid_t flash = tokenWithLabel("Flash Key");
    auto* dialog = open(new ChangePinDialog(flash, UserType::User), flash);
    requestChange(dialog, "11111111", "24681357");
    Primitives::DialogPinEdit* current = dialog->changePage()->pinField(ChangePinPage::CurrentPin);
    // A wrong current PIN gives no outcome page: the overlay goes away and the error appears under
    // the current-PIN field, so the wait needs both conditions.
    ASSERT_TRUE(waitUntil([&] { return dialog->overlay() == nullptr && !current->errorLine()->text().isEmpty(); }));
    // The count read from the token matches the number in the error line, tying that line to the
    // token's real count.
    EXPECT_EQ(Backend::getTokenInfo(flash).userRetriesLeft, 9u);
    EXPECT_EQ(current->errorLine()->text(), "Invalid PIN-code. Attempts left: 9");
    settle();
    saveScreenshot("window_change_pin_wrong_pin");
}

TEST_F(PinDialogsInTheWindow, PinBlockedByWrongAttemptsThenUnblockedByTheAdmin)
{
    selectToken("Named Key");
    const tid_t named = tokenWithLabel("Named Key");
    // Four failed logins go through the backend before the dialog opens, and each one throws.
    // After the dialog's own wrong attempt the token reports no tries left.
    for (int i = 0; i < 4; ++i) EXPECT_ANY_THROW(Backend::login(named, UserType::User, "00000000"));
    auto* change = open(new ChangePinDialog(named, UserType::User), named);
    requestChange(change, "11111111", "24681357");
    const Primitives::StatusDialogPage* blocked = outcome(change);
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(blocked->textLabel()->text(), "User PIN-code is blocked");
    EXPECT_EQ(blocked->titleLabel()->text(), "Can't change User PIN-code");
    saveScreenshot("window_change_pin_blocked");
    closeOutcome(change);
    EXPECT_EQ(Backend::getTokenInfo(named).userRetriesLeft, 0u);

    // UnlockPinDialog is hosted the same way on the now-blocked token.
    auto* unlock = open(new UnlockPinDialog(named), named);
    settle();
    saveScreenshot("window_unlock_pin_prompt");
    // The unlock dialog prompts for a PIN first. After it succeeds, the retry count is restored
    // and the old User PIN logs in again.
    submitPin(unlock, "87654321");
    EXPECT_EQ(outcomeText(unlock), "User PIN-code successfully unlocked");
    saveScreenshot("window_unlock_pin_success");
    closeOutcome(unlock);
    EXPECT_EQ(Backend::getTokenInfo(named).userRetriesLeft, 5u);
    EXPECT_TRUE(logsIn(named, UserType::User, interface_test::kUserPin));
}

// The token list pkcs11-tool prints, in its own process, on this test's state folder.
std::string toolTokenList()
{
    // pkcs11-tool runs through a shell with the test's tool environment, loading the module in a
    // separate process. A label seen there has reached the token, not just this process.
    return interface_test::shell(interface_test::toolEnvironment() + "pkcs11-tool --module libzvpkcs11vpx.so -T");
}

TEST_F(PinDialogsInTheWindow, LabelChangedAndReadBackByPkcs11Tool)
{
    selectToken("Flash Key");
    const tid_t flash = tokenWithLabel("Flash Key");
    auto* dialog = open(new ChangeLabelDialog(flash), flash);
    submitPin(dialog, interface_test::kUserPin);
    // The label page is usable only once the PIN has been accepted and the prompt overlay has
    // gone.
    ASSERT_TRUE(waitUntil([&] { return dialog->labelPage() != nullptr && dialog->overlay() == nullptr; }));
    dialog->labelPage()->nameField()->setText("Office key");
    click(findChildWith<Primitives::TextButton>(dialog->labelPage(), "Change"));
    EXPECT_EQ(outcomeText(dialog), "Zorvana label successfully changed");
    saveScreenshot("window_change_label_success");
    closeOutcome(dialog);

    const std::string listed = toolTokenList();
    // On failure the whole listing is printed.
    EXPECT_NE(listed.find("Office key"), std::string::npos) << listed;
    // The window learns of it from the backend's event, not from the dialog.
    EXPECT_TRUE(waitUntil([&] { return tileOf(flash)->nameLines().join(' ') == "Office key"; }));
}

TEST_F(PinDialogsInTheWindow, TokenRemovedWhileADialogIsOpen)
{
    selectToken("Touch Key");
    const tid_t touch = tokenWithLabel("Touch Key");
    // A QPointer is used because the window deletes the dialog when its token goes away; a raw
    // pointer would dangle.
    const QPointer<Primitives::Dialog> dialog = open(new ChangePinDialog(touch, UserType::User), touch);
    // The token is removed through the fixture's tool while the dialog is still open, with no PIN
    // typed.
    tool({"remove", "touch-key"});
    Primitives::MessageBox* box = waitForMessageBox();
    ASSERT_NE(box, nullptr);
    // The window shows the interruption message. The dialog being closed is checked separately,
    // after the box appears.
    EXPECT_NE(findChildWith<QWidget>(box, "Work with Zorvana is interrupted"), nullptr);
    EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    settle();
    saveScreenshot("window_pin_dialog_token_removed");
}

}  // namespace
