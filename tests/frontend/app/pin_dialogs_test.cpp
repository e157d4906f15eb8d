// The PIN change, PIN unblock and label dialogs on the real backend over the
// stand-in's demo tokens: each outcome page with what the token holds
// afterwards, read back through the backend (and the label through
// pkcs11-tool), and the requirement list built from the token's PIN policies.
#include "frontend/app/change_label_dialog.h"
#include "frontend/app/change_pin_dialog.h"
#include "frontend/app/pin_rules.h"
#include "frontend/app/unlock_pin_dialog.h"

#include "backend/backend_interface.h"
#include "frontend/app/ask_pin_dialog.h"
#include "frontend/common/secret_text.h"
#include "frontend/common/translation.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/change_label_page.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_header.h"
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/dialog_pin_error.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"
#include "tests/backend/interface/interface_support.h"
#include "tests/backend/interface/object_test_support.h"
#include "tests/backend/log_capture.h"
#include "tests/frontend/support/demo_backend.h"
#include "tests/frontend/support/dialog_results.h"
#include "tests/frontend/support/qt_test_env.h"
#include "tests/frontend/support/shown_texts.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <dlfcn.h>

#include <new>

#include <gtest/gtest.h>

namespace {

using namespace FrontendTest;
using namespace interface_test;
using AccessLevel = Backend::Types::Token::AccessLevel;
using Backend::UserType;
using Backend::Types::tid_t;
using Primitives::ChangePinPage;

// The call runs during static initialisation, before main and every test, so the environment it
// returns is in place for the whole run; the pointer itself is never read again, hence
// [[maybe_unused]].
[[maybe_unused]] testing::Environment* const environment = addDemoBackend();

// Evaluated once at static initialisation, so it holds the text as translated by the catalogue
// active then, not by one a later test switches to. It is the page expected both when the token
// has been removed and when the module fails a call.
const QString corrupted = translateToQString(
    "Can't execute action, because\napplication was corrupted.\nPossibly, Zorvana was disconnected");
// The button row of an outcome page that offers nothing but closing, as compared through Outcome.
const QStringList closeOnly{QStringLiteral("Close")};

// Reaches the PinEdit inside the DialogPinEdit for the given field and replaces its text through
// retype.
void typeInto(ChangePinPage* page, ChangePinPage::PinField kind, const QString& text)
{
    retype(page->pinField(kind)->pinEdit(), text);
}

// Fills the change page and presses "Change".
void requestChange(ChangePinDialog& dialog, const QString& current, const QString& newPin)
{
    // The fields are filled in the order current, new, confirmation. The confirmation always
    // equals the new PIN, so a mismatch never keeps the button disabled and any refusal comes from
    // the rules or the token.
    ChangePinPage* page = dialog.changePage();
    typeInto(page, ChangePinPage::CurrentPin, current);
    typeInto(page, ChangePinPage::NewPin, newPin);
    typeInto(page, ChangePinPage::Confirmation, newPin);
    // An ASSERT in a void helper leaves only this helper; the calling test goes on, and its next
    // wait then fails instead.
    ASSERT_TRUE(page->changeButton()->isEnabled());
    // The outcome is not there when click returns, which is why every caller waits for it
    // afterwards.
    page->changeButton()->click();
}

// ---- ChangePinDialog ----

TEST(ChangePinDialog, UserPinChanged)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    // An Admin session is opened first; the check further down expects User level after the
    // change, so the dialog's own User login replaces it.
    Backend::login(flash, UserType::Admin, kAdminPin);
    ChangePinDialog dialog(flash, UserType::User);
    ASSERT_NE(dialog.changePage(), nullptr);
    EXPECT_EQ(dialog.changePage()->header()->titleLabel()->text(), QStringLiteral("Changing User PIN-code"));
    requestChange(dialog, kUserPin, QStringLiteral("24681357"));
    EXPECT_EQ(waitForOutcome(dialog), (Outcome{QStringLiteral("PIN code changed successfully"), {}, closeOnly}));
    saveHosted(dialog, QStringLiteral("change_pin_dialog_success"));
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::User) << "the login user stays logged in";
    // Both directions are checked: the new PIN logs in and the old one no longer does.
    EXPECT_TRUE(logsIn(flash, UserType::User, "24681357"));
    EXPECT_FALSE(logsIn(flash, UserType::User, kUserPin));
}

TEST(ChangePinDialog, AdminPinChangedAndTooShortOneRefusedByTheToken)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    ChangePinDialog dialog(flash, UserType::Admin);
    // The title is broken over two lines by the page's own text.
    EXPECT_EQ(dialog.changePage()->header()->titleLabel()->text(), QStringLiteral("Changing Administrator\nPIN-code"));
    EXPECT_EQ(dialog.changePage()->ruleList(), nullptr) << "no requirement list for the Admin PIN";

    // The page has no rules for the Admin PIN: the token refuses the length.
    requestChange(dialog, kAdminPin, QStringLiteral("123"));
    EXPECT_EQ(waitForOutcome(dialog),
              (Outcome{QStringLiteral("PIN code does not meet PIN policies"),
                       QStringLiteral("Can't change Administrator PIN-code"), closeOnly}));
    saveHosted(dialog, QStringLiteral("change_pin_dialog_policies"));
    // The refused change leaves the old Admin PIN valid, which the second dialog below relies on.
    EXPECT_TRUE(logsIn(flash, UserType::Admin, kAdminPin));

    // A fresh dialog is built for the second attempt, because the first one ends on its result
    // page.
    ChangePinDialog again(flash, UserType::Admin);
    requestChange(again, kAdminPin, QStringLiteral("97531864"));
    EXPECT_EQ(waitForOutcome(again).text, QStringLiteral("PIN code changed successfully"));
    // The successful Admin change leaves the token at Admin level.
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::Admin);
    EXPECT_TRUE(logsIn(flash, UserType::Admin, "97531864"));
}

TEST(ChangePinDialog, TooShortUserPinRefusedByTheRules)
{
    // The touch key carries PIN policies with an eight-character minimum, so this page shows a
    // requirement list.
    const tid_t touch = tokenWithSerial(kTouchKey);
    ChangePinDialog dialog(touch, UserType::User);
    ChangePinPage* page = dialog.changePage();
    ASSERT_NE(page->ruleList(), nullptr);
    typeInto(page, ChangePinPage::CurrentPin, kUserPin);
    typeInto(page, ChangePinPage::NewPin, QStringLiteral("1357"));
    typeInto(page, ChangePinPage::Confirmation, QStringLiteral("1357"));
    EXPECT_FALSE(page->changeButton()->isEnabled()) << "8 characters at least";
    saveHosted(dialog, QStringLiteral("change_pin_dialog_rules"));
    // Return in the last field submits nothing either: no overlay means no waiting page was
    // opened.
    QTest::keyClick(page->pinField(ChangePinPage::Confirmation)->pinEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.overlay(), nullptr) << "nothing is sent";
    // Ten tries left shows that no login attempt was spent on the token.
    EXPECT_EQ(Backend::getTokenInfo(touch).userRetriesLeft, 10u);
}

TEST(ChangePinDialog, WrongCurrentPinShowsTheTriesReadBack)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    ChangePinDialog dialog(flash, UserType::User);
    requestChange(dialog, QStringLiteral("11111111"), QStringLiteral("24681357"));
    Primitives::DialogPinEdit* current = dialog.changePage()->pinField(ChangePinPage::CurrentPin);
    // Both conditions are awaited: the waiting page has gone and the current-PIN field shows its
    // error.
    ASSERT_TRUE(waitUntil([&] { return dialog.overlay() == nullptr && !current->errorLine()->text().isEmpty(); }));
    // The count is read back from the backend instead of being written out, so the message is
    // checked against what the token reports. One wrong try from ten gives 9.
    const auto left = static_cast<std::uint32_t>(Backend::getTokenInfo(flash).userRetriesLeft);
    EXPECT_EQ(left, 9u);
    EXPECT_EQ(current->errorLine()->text(), formatToQString("Invalid PIN-code. Attempts left: {1,num}", left));
    EXPECT_EQ(dialog.changePage()->pinField(ChangePinPage::NewPin)->pinEdit()->text(), QStringLiteral("24681357"))
        << "the input stays for another try";
    saveHosted(dialog, QStringLiteral("change_pin_dialog_wrong_pin"));
    // The failed attempt leaves the token logged out.
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::NotLoggedIn);
}

TEST(ChangePinDialog, LastTryUsedShowsTheBlockedPage)
{
    const tid_t named = tokenWithSerial(kNamedKey);
    // Four wrong logins here, plus the wrong current PIN the dialog sends below, use up the named
    // key's tries; the check afterwards reads 0 left.
    for (int i = 0; i < 4; ++i) EXPECT_THROW(Backend::login(named, UserType::User, "00000000"), Backend::PinIncorrectException);
    ChangePinDialog dialog(named, UserType::User);
    requestChange(dialog, QStringLiteral("11111111"), QStringLiteral("24681357"));
    const Outcome blocked{QStringLiteral("User PIN-code is blocked"), QStringLiteral("Can't change User PIN-code"), closeOnly};
    EXPECT_EQ(waitForOutcome(dialog), blocked);
    saveHosted(dialog, QStringLiteral("change_pin_dialog_blocked"));
    EXPECT_EQ(Backend::getTokenInfo(named).userRetriesLeft, 0u);

    // Blocked already: the same page.
    ChangePinDialog again(named, UserType::User);
    // Even the correct current PIN now leads to the same blocked page.
    requestChange(again, kUserPin, QStringLiteral("24681357"));
    EXPECT_EQ(waitForOutcome(again), blocked);
}

TEST(ChangePinDialog, RecentPinGetsAnotherTry)
{
    const tid_t touch = tokenWithSerial(kTouchKey);
    ChangePinDialog dialog(touch, UserType::User);
    // The new PIN equals the current one, which the touch key refuses as recently used.
    requestChange(dialog, kUserPin, kUserPin);
    Primitives::StatusDialogPage& warning = waitForResultPage(dialog);
    EXPECT_EQ(outcomeOf(&warning), (Outcome{QStringLiteral("This PIN code has already been used.\nSet new PIN code"), {},
                                           {QStringLiteral("Close"), QStringLiteral("Try again")}}));
    saveHosted(dialog, QStringLiteral("change_pin_dialog_recent_pin"));
    // Try again is taken as the second TextButton among the page's children, which depends on
    // their creation order.
    warning.findChildren<Primitives::TextButton*>().at(1)->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.overlay() == nullptr; }));
    // After Try again the form keeps what was typed, so a second request can be sent from the same
    // dialog.
    EXPECT_EQ(dialog.changePage()->pinField(ChangePinPage::CurrentPin)->pinEdit()->text(), QString(kUserPin))
        << "back on the filled-in page";
    requestChange(dialog, kUserPin, QStringLiteral("24681357"));
    EXPECT_EQ(waitForOutcome(dialog).text, QStringLiteral("PIN code changed successfully"));
}

TEST(ChangePinDialog, AdminSetsTheFactoryDefaultUserPinOnABlockedPin)
{
    // Puts the backend into the mode in which ChangePinDialog shows the user chooser, as the
    // assertion below checks.
    Backend::enableGodMode("");
    const tid_t bluetooth = tokenWithSerial(kBluetoothKey);
    ChangePinDialog dialog(bluetooth, UserType::User);
    ChangePinPage* page = dialog.changePage();
    ASSERT_NE(page->userChooser(), nullptr) << "both may change the User PIN in control mode";
    // The bluetooth key's User PIN is blocked, so the chooser cannot be switched away from the
    // Admin changing it.
    EXPECT_FALSE(page->userChooser()->isEnabled()) << "the User PIN is blocked";
    // With the default switch on no new PIN is typed; only the Admin PIN goes into the current
    // field.
    page->useDefaultSwitch()->click();
    typeInto(page, ChangePinPage::CurrentPin, kAdminPin);
    saveHosted(dialog, QStringLiteral("change_pin_dialog_default_pin"));
    page->changeButton()->click();
    EXPECT_EQ(waitForOutcome(dialog).text, QStringLiteral("PIN code changed successfully"));
    // The Admin login made by the change remains afterwards.
    EXPECT_EQ(Backend::getAccessLevel(bluetooth), AccessLevel::Admin);
    EXPECT_TRUE(Backend::getTokenInfo(bluetooth).userPinIsDefault);
    EXPECT_TRUE(logsIn(bluetooth, UserType::User, "30719602")) << "the demo set's factory default User PIN";
}

TEST(ChangePinDialog, TokenGoneBeforeOrDuringTheChange)
{
    const tid_t named = tokenWithSerial(kNamedKey);
    ChangePinDialog dialog(named, UserType::User);
    // The token is removed and its Removed event awaited first, so the request surely meets a
    // token that is gone.
    tool({"remove", "named-key"});
    waitForEvent([&](const Backend::Types::TokenEvent& event) {
        return event.tid == named && event.type == Backend::Types::TokenEvent::Type::Removed;
    });
    requestChange(dialog, kUserPin, QStringLiteral("24681357"));
    EXPECT_EQ(waitForOutcome(dialog), (Outcome{corrupted, {}, closeOnly}));

    // Opened on a token that is gone: the same page instead of the form.
    ChangePinDialog late(named, UserType::User);
    // Built after removal, the dialog shows no form at all, only the status page.
    EXPECT_EQ(late.changePage(), nullptr);
    EXPECT_EQ(outcomeOf(shownStatus(late)), (Outcome{corrupted, {}, closeOnly}));
}

TEST(ChangePinDialog, RussianPageFits)
{
    TestEnv::useRussianCatalogue();
    {
        ChangePinDialog dialog(tokenWithSerial(kTouchKey), UserType::User);
        // One character is entered so that the page is saved and measured with text in the new-PIN
        // field.
        typeInto(dialog.changePage(), ChangePinPage::NewPin, QStringLiteral("1"));
        saveHosted(dialog, QStringLiteral("change_pin_dialog_ru"));
        EXPECT_TRUE(textsFit(dialog)) << "the change page";
        UnlockPinDialog unlock(tokenWithSerial(kBluetoothKey));
        saveHosted(unlock, QStringLiteral("unlock_pin_dialog_prompt_ru"));
        EXPECT_TRUE(textsFit(unlock)) << "the unlock prompt";
    }
    // Later tests compare untranslated English texts, so message ids are restored; only EXPECTs
    // precede this line, so it is always reached.
    TestEnv::useMessageIds();
}

TEST(ChangePinDialog, RequirementsFromTheTokenPolicies)
{
    // Collects the rule texts in the rules container's own iteration order, which the expected
    // lists below follow.
    const auto texts = [](tid_t token, UserType user) {
        QStringList list;
        const auto desc = ChangePinDialog::getGuiDesc(token, user);
        if (desc.rules)
            for (const auto& [text, check] : *desc.rules) list << text;
        return list;
    };
    // Minimum 8, a digit, no repeated character, no default PIN.
    EXPECT_EQ(texts(tokenWithSerial(kTouchKey), UserType::User),
              (QStringList{QStringLiteral("contain 8 or more characters"), QStringLiteral("contain at least one number"),
                           QStringLiteral("not be default"), QStringLiteral("not consist of repeated characters")}));
    // No policies: the token's minimal length alone.
    EXPECT_EQ(texts(tokenWithSerial(kClassicKey), UserType::User),
              QStringList{QStringLiteral("contain 6 or more characters")});
    // Admin descriptions carry no rules and no control-mode data; userType reads 1 for the Admin.
    const auto admin = ChangePinDialog::getGuiDesc(tokenWithSerial(kTouchKey), UserType::Admin);
    EXPECT_EQ(admin.userType, 1);
    EXPECT_FALSE(admin.rules.has_value());
    EXPECT_FALSE(admin.controlMode);
    EXPECT_FALSE(admin.userPinChangers.has_value());

    // Who may change the User PIN is told in control mode only.
    const tid_t named = tokenWithSerial(kNamedKey);
    // Outside control mode the set of User PIN changers stays empty even for a token that has one.
    EXPECT_FALSE(ChangePinDialog::getGuiDesc(named, UserType::User).userPinChangers.has_value());
    Backend::enableGodMode("");
    const auto desc = ChangePinDialog::getGuiDesc(named, UserType::User);
    EXPECT_TRUE(desc.controlMode);
    EXPECT_EQ(desc.userPinChangers, std::optional<std::uint64_t>(1u)) << "only the User";
}

// Everything Qt logs while the test runs.
QStringList qtMessages;
// A QtMessageHandler is a plain function pointer and cannot capture, so messages are collected in
// the namespace-scope list.
void keepQtMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    qtMessages << message;
}

TEST(ChangePinDialog, PinsAreNeverLoggedNorShownInNamesOrTips)
{
    const QString current = QStringLiteral("12345678");
    const QString wrong = QStringLiteral("70413582");
    const QString fresh = QStringLiteral("58204613");
    LogCapture log;
    qtMessages.clear();
    // The previous handler is kept so it can be put back once the dialog has done its work.
    const QtMessageHandler previous = qInstallMessageHandler(keepQtMessage);

    const tid_t flash = tokenWithSerial(kFlashKey);
    ChangePinDialog dialog(flash, UserType::User);
    dialog.show();
    // A wrong current PIN is sent first, so the widgets are inspected while they hold an error
    // state and both typed PINs.
    requestChange(dialog, wrong, fresh);
    ASSERT_TRUE(waitUntil([&] { return dialog.overlay() == nullptr; }));
    // Every child widget's accessible name, description, tool tip, status tip and What's This text
    // is searched for either PIN.
    for (QWidget* widget : dialog.findChildren<QWidget*>())
        for (const QString& pin : {wrong, fresh})
            EXPECT_FALSE(widget->accessibleName().contains(pin) || widget->toolTip().contains(pin) ||
                         widget->accessibleDescription().contains(pin) || widget->statusTip().contains(pin) ||
                         widget->whatsThis().contains(pin));
    // The correct change follows, so the logs also cover a successful run.
    requestChange(dialog, current, fresh);
    EXPECT_EQ(waitForOutcome(dialog).text, QStringLiteral("PIN code changed successfully"));
    qInstallMessageHandler(previous);

    // Both the backend's captured log and Qt's messages are searched for all three PINs, including
    // the one that was right.
    for (const QString& pin : {current, wrong, fresh}) {
        for (const std::string& text : log.texts()) EXPECT_EQ(text.find(pin.toStdString()), std::string::npos) << text;
        for (const QString& message : qtMessages) EXPECT_FALSE(message.contains(pin)) << message.toStdString();
    }
}

TEST(SecretText, CopiesOfAPinWipeTheirBytes)
{
    // Short: the bytes sit in the string's own buffer, inside the object.
    alignas(Utils::SecretText) unsigned char storage[sizeof(Utils::SecretText)];
    // Built with placement new in raw storage, so the object's bytes can still be read after its
    // destructor has run.
    auto* typed = new (storage) Utils::SecretText(QStringLiteral("1234"));
    EXPECT_EQ(typed->view(), "1234");
    typed->~SecretText();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(storage), sizeof storage).find("1234"), std::string::npos);

    // Short enough to stay in the string's inline buffer, so handedBuffer still points into the
    // live object after the hand-over.
    std::string handed = "57";
    const char* handedBuffer = handed.data();
    const Utils::SecretText secret(handed);
    EXPECT_EQ(secret.view(), "57");
    EXPECT_TRUE(handed.empty()) << "the source is wiped once taken over";
    // The two bytes the buffer held before the hand-over no longer spell the PIN.
    EXPECT_NE(std::string(handedBuffer, 2), "57");

    // A copy is taken and then moved from; the moved-from object must end up empty while the
    // target keeps the text.
    Utils::SecretText moved(secret);
    const Utils::SecretText target(std::move(moved));
    EXPECT_EQ(target.view(), "57");
    EXPECT_TRUE(moved.empty());
    // Cyrillic input must come out as UTF-8 bytes, compared here against the source's string
    // literal.
    EXPECT_EQ(Utils::SecretText(QStringLiteral("пин")).view(), "пин") << "UTF-8";
}

// ---- The requirement checks ----

bool meets(const PinRules::Rules& rules, const char* rule, const QString& pin)
{
    // Rules are looked up by their translated text. A missing one is reported but yields false, so
    // the caller's own check fails without aborting the test.
    const auto found = rules.find(translateToQString(rule));
    EXPECT_NE(found, rules.end()) << rule;
    return found != rules.end() && found->second(pin);
}

TEST(PinRules, EachPolicyFlagChecksItsCharacters)
{
    Backend::Types::PinPoliciesInfo policies;
    policies.minPinLength = 4;
    policies.flags.allowDefault = 0;
    policies.flags.requireDigit = 1;
    policies.flags.requireUpper = 1;
    policies.flags.requireLower = 1;
    policies.flags.requireSpecial = 1;
    policies.flags.forbidRepeated = 1;
    // Policy minimum 4 against a token minimum of 6.
    const auto rules = PinRules::userPinRules(policies, 6);
    // Seven texts: the length rule plus the six character rules checked below (lowercase,
    // uppercase, number, special, repeated, default).
    EXPECT_EQ(rules.size(), 7u);

    const char* length = "contain {1,num} or more characters";
    // The larger minimum wins: max(4, 6) gives 6.
    EXPECT_EQ(rules.count(formatToQString(length, 6u)), 1u) << "the larger of the two minimums";
    // The other way round: a policy minimum of 8 against a token minimum of 6 gives 8.
    EXPECT_EQ(PinRules::userPinRules(Backend::Types::PinPoliciesInfo{true, 8, 0, {}}, 6).count(formatToQString(length, 8u)), 1u);
    EXPECT_TRUE(PinRules::userPinRules(Backend::Types::PinPoliciesInfo{true, 0, 0, {}}, 0).empty())
        << "no length rule at 0 with policies";
    // Without policies a zero length still yields one rule, and it accepts even an empty PIN.
    EXPECT_TRUE(PinRules::userPinRules(std::nullopt, 0).begin()->second(QString())) << "0 without policies: always met";

    // The letter checks are Unicode-aware: a Cyrillic lowercase letter counts, while a Cyrillic
    // capital and a digit do not.
    EXPECT_TRUE(meets(rules, "contain at least one lowercase letter", QStringLiteral("ABCя")));
    EXPECT_FALSE(meets(rules, "contain at least one lowercase letter", QStringLiteral("ABCЯ1")));
    EXPECT_TRUE(meets(rules, "contain at least one uppercase letter", QStringLiteral("abcЯ")));
    EXPECT_FALSE(meets(rules, "contain at least one uppercase letter", QStringLiteral("abc1")));
    // An Arabic-Indic digit counts as a number.
    EXPECT_TRUE(meets(rules, "contain at least one number", QStringLiteral("abc٣")));
    EXPECT_FALSE(meets(rules, "contain at least one number", QStringLiteral("abcd")));
    EXPECT_TRUE(meets(rules, "contain at least one special character", QStringLiteral("ab!c")));
    // The check accepts '!' but none of '+', '$' or '='.
    for (const QString& symbolOnly : {QStringLiteral("ab+c"), QStringLiteral("ab$c"), QStringLiteral("ab=c")})
        EXPECT_FALSE(meets(rules, "contain at least one special character", symbolOnly)) << symbolOnly.toStdString();
    EXPECT_FALSE(meets(rules, "not consist of repeated characters", QStringLiteral("aaaa")));
    // One character and the empty string both count as repeated; only a PIN with two different
    // characters passes.
    EXPECT_FALSE(meets(rules, "not consist of repeated characters", QStringLiteral("a")));
    EXPECT_FALSE(meets(rules, "not consist of repeated characters", QString()));
    EXPECT_TRUE(meets(rules, "not consist of repeated characters", QStringLiteral("aaab")));
    // The factory default of the settings, compared as typed.
    EXPECT_FALSE(meets(rules, "not be default", QStringLiteral("30719602")));
    EXPECT_TRUE(meets(rules, "not be default", QStringLiteral("30719603")));
}

// ---- UnlockPinDialog ----

TEST(UnlockPinDialog, AdminLoggedInUnblocksAtOnce)
{
    const tid_t bluetooth = tokenWithSerial(kBluetoothKey);
    Backend::login(bluetooth, UserType::Admin, kAdminPin);
    UnlockPinDialog dialog(bluetooth);
    // With the Admin already logged in no prompt appears and unblocking starts at once.
    ASSERT_NE(shownStatus(dialog), nullptr) << "no prompt: the waiting page at once";
    EXPECT_EQ(waitForOutcome(dialog),
              (Outcome{QStringLiteral("User PIN-code successfully unlocked"), {}, closeOnly}));
    saveHosted(dialog, QStringLiteral("unlock_pin_dialog_success"));
    EXPECT_EQ(Backend::getAccessLevel(bluetooth), AccessLevel::Admin);
    // Unblocking restores the full ten tries, and the unchanged User PIN logs in again.
    EXPECT_EQ(Backend::getTokenInfo(bluetooth).userRetriesLeft, 10u);
    EXPECT_TRUE(logsIn(bluetooth, UserType::User, kUserPin));
}

TEST(UnlockPinDialog, UserLoggedInIsAskedForTheAdminPin)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    // Three wrong logins, then a correct User login: only an Admin PIN unblocks, so the dialog
    // prompts for one.
    for (int i = 0; i < 3; ++i) EXPECT_THROW(Backend::login(flash, UserType::User, "00000000"), Backend::PinIncorrectException);
    Backend::login(flash, UserType::User, kUserPin);
    UnlockPinDialog dialog(flash);
    auto* prompt = dynamic_cast<AskPinDialog*>(dialog.overlay());
    ASSERT_NE(prompt, nullptr);
    saveHosted(dialog, QStringLiteral("unlock_pin_dialog_prompt"));
    retype(prompt->pinPage()->pinField()->pinEdit(), kAdminPin);
    prompt->pinPage()->continueButton()->click();
    EXPECT_EQ(waitForOutcome(dialog).text, QStringLiteral("User PIN-code successfully unlocked"));
    // The prompt's Admin login remains after the unblocking.
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::Admin);
}

TEST(UnlockPinDialog, PromptClosedUnblocksNothing)
{
    const tid_t bluetooth = tokenWithSerial(kBluetoothKey);
    UnlockPinDialog dialog(bluetooth);
    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);
    auto* prompt = dynamic_cast<AskPinDialog*>(dialog.overlay());
    ASSERT_NE(prompt, nullptr);
    // The first TextButton of the prompt page is the one that closes it, by child order.
    prompt->pinPage()->findChildren<Primitives::TextButton*>().first()->click();
    EXPECT_EQ(closed.count(), 1);
    // Background work is allowed to finish before reading the token, so a late unblocking would
    // still be seen.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(Backend::getTokenInfo(bluetooth).userRetriesLeft, 0u);
}

// The module stand-in's fault hook: the nth call of `function` (0: every call) returns `rv`.
void failModuleCall(const char* function, unsigned long nth, unsigned long rv)
{
    // RTLD_NOLOAD returns a handle only if the module is already loaded, so the hook reaches the
    // instance the backend uses, and dlclose drops just this extra reference.
    void* module = ::dlopen("libzvpkcs11vpx.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    using FailCall = void (*)(const char*, unsigned long, unsigned long);
    auto fail = reinterpret_cast<FailCall>(::dlsym(module, "zvst_test_fail_call"));
    ASSERT_NE(fail, nullptr);
    fail(function, nth, rv);
    ::dlclose(module);
}

TEST(UnlockPinDialog, FailureOfTheUnblocking)
{
    const tid_t bluetooth = tokenWithSerial(kBluetoothKey);
    Backend::login(bluetooth, UserType::Admin, kAdminPin);
    // The fault is armed before the dialog is built, because with the Admin logged in the dialog
    // starts unblocking at once.
    failModuleCall("UnblockUserPin", 0, 0x30 /* CKR_DEVICE_ERROR */);
    UnlockPinDialog dialog(bluetooth);
    EXPECT_EQ(waitForOutcome(dialog), (Outcome{corrupted, {}, closeOnly}));
    saveHosted(dialog, QStringLiteral("unlock_pin_dialog_failure"));
    // The failed call leaves the User PIN blocked.
    EXPECT_EQ(Backend::getTokenInfo(bluetooth).userRetriesLeft, 0u);
}

// ---- ChangeLabelDialog ----

// The token list pkcs11-tool prints, in its own process.
std::string toolTokenList()
{
    // A separate process reads the token through the module, so the label is confirmed outside
    // this process's backend.
    return shell(toolEnvironment() + "pkcs11-tool --module libzvpkcs11vpx.so -T");
}

TEST(ChangeLabelDialog, UserLoggedInGetsThePageAndTheLabelIsWritten)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    Backend::login(flash, UserType::User, kUserPin);
    ChangeLabelDialog dialog(flash);
    ASSERT_NE(dialog.labelPage(), nullptr) << "no prompt with the User logged in";
    EXPECT_EQ(dialog.overlay(), nullptr);
    dialog.labelPage()->nameField()->setText(QStringLiteral("Office key"));
    saveHosted(dialog, QStringLiteral("change_label_dialog_page"));
    // Return in the name field submits without pressing a button.
    QTest::keyClick(dialog.labelPage()->nameField(), Qt::Key_Return);
    ASSERT_NE(shownStatus(dialog), nullptr);
    // The waiting page is checked before the outcome arrives.
    EXPECT_EQ(shownStatus(dialog)->textLabel()->text(), QStringLiteral("Zorvana name changing"));
    EXPECT_EQ(waitForOutcome(dialog),
              (Outcome{QStringLiteral("Zorvana label successfully changed"), {}, closeOnly}));
    saveHosted(dialog, QStringLiteral("change_label_dialog_success"));
    EXPECT_EQ(Backend::getTokenInfo(flash).label, "Office key");
    const std::string listed = toolTokenList();
    EXPECT_NE(listed.find("Office key"), std::string::npos) << listed;
    // Writing the label keeps the User logged in.
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::User);
}

TEST(ChangeLabelDialog, AdminLoggedInIsAskedForTheUserPin)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    // An Admin session is not enough for the label; the dialog asks for the User PIN instead.
    Backend::login(flash, UserType::Admin, kAdminPin);
    ChangeLabelDialog dialog(flash);
    EXPECT_EQ(dialog.labelPage(), nullptr);
    auto* prompt = dynamic_cast<AskPinDialog*>(dialog.overlay());
    ASSERT_NE(prompt, nullptr) << "an Admin login does not do";
    saveHosted(dialog, QStringLiteral("change_label_dialog_prompt"));
    retype(prompt->pinPage()->pinField()->pinEdit(), kUserPin);
    prompt->pinPage()->continueButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.labelPage() != nullptr && dialog.overlay() == nullptr; }));
    // Answering the prompt switches the token to User level.
    EXPECT_EQ(Backend::getAccessLevel(flash), AccessLevel::User);
}

TEST(ChangeLabelDialog, PromptClosedClosesTheDialog)
{
    const tid_t flash = tokenWithSerial(kFlashKey);
    // Nobody is logged in, so the dialog opens with the prompt.
    ChangeLabelDialog dialog(flash);
    QSignalSpy closed(&dialog, &Primitives::Dialog::closeRequested);
    auto* prompt = dynamic_cast<AskPinDialog*>(dialog.overlay());
    ASSERT_NE(prompt, nullptr);
    prompt->pinPage()->findChildren<Primitives::TextButton*>().first()->click();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(dialog.labelPage(), nullptr);
}

TEST(ChangeLabelDialog, FailureIsAnUnknownError)
{
    const tid_t named = tokenWithSerial(kNamedKey);
    Backend::login(named, UserType::User, kUserPin);
    ChangeLabelDialog dialog(named);
    ASSERT_NE(dialog.labelPage(), nullptr);
    // The page is shown first and the token removed afterwards, so the request meets a missing
    // token.
    tool({"remove", "named-key"});
    waitForEvent([&](const Backend::Types::TokenEvent& event) {
        return event.tid == named && event.type == Backend::Types::TokenEvent::Type::Removed;
    });
    // The name is cleared before submitting; the outcome is the generic unknown error.
    dialog.labelPage()->nameField()->setText(QString());
    QTest::keyClick(dialog.labelPage()->nameField(), Qt::Key_Return);
    EXPECT_EQ(waitForOutcome(dialog),
              (Outcome{QStringLiteral("Try again or contact\nTechnical support"), QStringLiteral("Unknown error"), closeOnly}));
    saveHosted(dialog, QStringLiteral("change_label_dialog_failure"));
}

}  // namespace
