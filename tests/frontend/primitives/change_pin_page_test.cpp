/*
 * Tests the PIN-change page through ShownPage, a harness that shows the page at dialog size and
 * records every changePinRequested parameter. A GuiDesc gives the user type, a control-mode flag,
 * an optional changers value and optional rules. User type 1 yields an Admin form with no chooser,
 * rule list or default switch, while user type 0 adds the rule list, a user chooser, a framed area
 * and a use-default switch depending on control mode and changers. Change and Enter work only when
 * the fields are filled, the new PIN and its confirmation agree and every rule passes, and the
 * request carries the user types and the new PIN, none when the Admin picks the default.
 */
#include "frontend/primitives/change_pin_page.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/dialog_pin_error.h"
#include "frontend/primitives/framed_area.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"

#include <QStackedWidget>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Primitives::ChangePinPage;
using Param = ChangePinPage::ChangeParam;

const QString title = QStringLiteral("Changing User PIN-code");

// User type 0 with the given mode, changers and rules; an empty Rules here differs from the
// std::nullopt given to the Admin descs below.
ChangePinPage::GuiDesc userDesc(bool controlMode, std::optional<std::uint64_t> changers,
                                ChangePinPage::Rules rules = {})
{
    return {0, controlMode, changers, rules};
}

// A page shown as the dialog shows it, with every request it emits.
struct ShownPage {
    // The lambda captures this, so a ShownPage must stay where it was built and is never copied or
    // moved; connecting before show means no request is missed.
    ShownPage(const ChangePinPage::GuiDesc& desc, bool userPinBlocked = false)
        : page(title, desc, userPinBlocked)
    {
        QObject::connect(&page, &ChangePinPage::changePinRequested, [this](const Param& param) { requests.push_back(param); });
        page.resize(384, 600);
        page.show();
    }

    // Clearing first makes each call replace the field's content rather than append to it.
    void type(ChangePinPage::PinField kind, const QString& text)
    {
        page.pinField(kind)->pinEdit()->clear();
        QTest::keyClicks(page.pinField(kind)->pinEdit(), text);
    }
    // Fields are filled in page order, so the confirmation check sees the new PIN before the
    // confirmation is typed.
    void fill(const QString& current, const QString& newPin, const QString& confirmation)
    {
        type(ChangePinPage::CurrentPin, current);
        type(ChangePinPage::NewPin, newPin);
        type(ChangePinPage::Confirmation, confirmation);
    }
    // Visibility is judged relative to the page, and a null widget counts as not shown, so
    // pointers the page may not create can be passed directly.
    bool shows(QWidget* widget) const { return widget != nullptr && widget->isVisibleTo(&page); }
    // The area under the current PIN is framed.
    bool framed() const
    {
        // Framed means the first stacked widget under the page currently shows a FramedArea.
        const auto* stack = page.findChild<QStackedWidget*>();
        return stack != nullptr && dynamic_cast<Primitives::FramedArea*>(stack->currentWidget()) != nullptr;
    }
    // The caption checked by the tests is the current PIN field's placeholder.
    QString caption() const { return page.pinField(ChangePinPage::CurrentPin)->pinEdit()->placeholder(); }
    QString confirmationError() const { return page.pinField(ChangePinPage::Confirmation)->errorLine()->text(); }

    ChangePinPage page;
    std::vector<Param> requests;
};

TEST(ChangePinPage, AdminPinNeedsThreeFieldsThatAgree)
{
    // User type 1 without control mode, changers or rules is the plain Admin case.
    ShownPage shown(ChangePinPage::GuiDesc{1, false, std::nullopt, std::nullopt});
    EXPECT_EQ(shown.caption(), QStringLiteral("Enter Admin PIN-code"));
    EXPECT_EQ(shown.page.userChooser(), nullptr);
    EXPECT_EQ(shown.page.ruleList(), nullptr);
    EXPECT_FALSE(shown.shows(shown.page.useDefaultSwitch()));
    EXPECT_FALSE(shown.framed());
    EXPECT_FALSE(shown.page.changeButton()->isEnabled());

    // The confirmation is left empty, so the request is not yet valid.
    shown.fill(QStringLiteral("87654321"), QStringLiteral("11223344"), QString());
    EXPECT_FALSE(shown.page.changeButton()->isEnabled());
    // Enter in the new PIN field while invalid must emit nothing.
    QTest::keyClick(shown.page.pinField(ChangePinPage::NewPin)->pinEdit(), Qt::Key_Return);
    EXPECT_TRUE(shown.requests.empty()) << "Enter does nothing while the request is not valid";

    shown.type(ChangePinPage::Confirmation, QStringLiteral("11223344"));
    EXPECT_TRUE(shown.page.changeButton()->isEnabled());
    QTest::keyClick(shown.page.pinField(ChangePinPage::Confirmation)->pinEdit(), Qt::Key_Return);
    ASSERT_EQ(shown.requests.size(), 1u);
    const Param& param = shown.requests.front();
    // For the Admin both the changed and the logging-in user type are 1.
    EXPECT_EQ(param.userType, 1);
    EXPECT_EQ(param.loginUserType, 1);
    EXPECT_EQ(param.currentPin, "87654321");
    EXPECT_EQ(param.newPin, std::optional<std::string>("11223344"));
}

// The mismatch error appears as soon as the new PIN has one character and the confirmation none,
// and goes away when they agree, both empty included.
TEST(ChangePinPage, MismatchShowsFromTheFirstCharacter)
{
    ShownPage shown(ChangePinPage::GuiDesc{1, false, std::nullopt, std::nullopt});
    EXPECT_EQ(shown.confirmationError(), QString());
    QTest::keyClick(shown.page.pinField(ChangePinPage::NewPin)->pinEdit(), '1');
    EXPECT_EQ(shown.confirmationError(), QStringLiteral("PINs don't match"));
    QTest::keyClick(shown.page.pinField(ChangePinPage::Confirmation)->pinEdit(), '1');
    EXPECT_EQ(shown.confirmationError(), QString());
    QTest::keyClick(shown.page.pinField(ChangePinPage::NewPin)->pinEdit(), Qt::Key_Backspace);
    EXPECT_EQ(shown.confirmationError(), QStringLiteral("PINs don't match"));
    QTest::keyClick(shown.page.pinField(ChangePinPage::Confirmation)->pinEdit(), Qt::Key_Backspace);
    EXPECT_EQ(shown.confirmationError(), QString()) << "both empty count as equal";
}

TEST(ChangePinPage, ChangeWaitsForEveryRule)
{
    // Two rules: at least six characters and at least one digit.
    ShownPage shown(userDesc(false, std::nullopt,
                             {{QStringLiteral("contain 6 or more characters"),
                               [](const QString& pin) { return pin.size() >= 6; }},
                              {QStringLiteral("contain at least one number"), [](const QString& pin) {
                                   return std::any_of(pin.begin(), pin.end(), [](QChar c) { return c.isDigit(); });
                               }}}));
    EXPECT_EQ(shown.caption(), QStringLiteral("Enter User PIN-code"));
    ASSERT_NE(shown.page.ruleList(), nullptr);
    EXPECT_TRUE(shown.shows(shown.page.ruleList()));
    EXPECT_FALSE(shown.shows(shown.page.useDefaultSwitch()));

    // "abc" breaks both rules, "abcdefg" only the digit rule and "abcdef1" none, so only the third
    // fill enables Change.
    shown.fill(QStringLiteral("12345678"), QStringLiteral("abc"), QStringLiteral("abc"));
    EXPECT_FALSE(shown.page.changeButton()->isEnabled()) << "too short and no digit";
    shown.fill(QStringLiteral("12345678"), QStringLiteral("abcdefg"), QStringLiteral("abcdefg"));
    EXPECT_FALSE(shown.page.changeButton()->isEnabled()) << "no digit";
    shown.fill(QStringLiteral("12345678"), QStringLiteral("abcdef1"), QStringLiteral("abcdef1"));
    EXPECT_TRUE(shown.page.changeButton()->isEnabled());
    shown.page.changeButton()->click();
    ASSERT_EQ(shown.requests.size(), 1u);
    // A User PIN change logs in as the user, type 0.
    EXPECT_EQ(shown.requests.front().userType, 0);
    EXPECT_EQ(shown.requests.front().loginUserType, 0);
}

// Table of control mode and changers against caption, chooser, default switch, frame and login
// type. Without control mode changers make no difference; in control mode 2 gives the Admin
// caption with frame, switch and login type 1, 3 gives the chooser with "Enter PIN-code" and login
// type 0, and 1, 7 or none behave like the plain user case.
TEST(ChangePinPage, CaptionAndLoginFollowWhoMayChangeTheUserPin)
{
    struct Case {
        bool controlMode;
        std::optional<std::uint64_t> changers;
        QString caption;
        bool chooser;
        bool defaultOption;
        int loginUserType;
    };
    const QString user = QStringLiteral("Enter User PIN-code");
    const QString admin = QStringLiteral("Enter Admin PIN-code");
    const std::vector<Case> cases{
        {false, std::nullopt, user, false, false, 0},
        {false, 3u, user, false, false, 0},
        {true, std::nullopt, user, false, false, 0},
        {true, 1u, user, false, false, 0},
        {true, 2u, admin, false, true, 1},
        {true, 3u, QStringLiteral("Enter PIN-code"), true, false, 0},
        {true, 7u, user, false, false, 0},
    };
    for (const Case& c : cases) {
        // value_or(0) prints 0 for a missing changers value, so the trace shows 0 for
        // std::nullopt.
        SCOPED_TRACE(testing::Message() << "control mode " << c.controlMode << ", changers " << c.changers.value_or(0));
        // A desc without rules still counts as a User PIN change with details.
        ShownPage shown(userDesc(c.controlMode, c.changers, {}));
        EXPECT_EQ(shown.caption(), c.caption);
        EXPECT_EQ(shown.page.userChooser() != nullptr, c.chooser);
        EXPECT_EQ(shown.shows(shown.page.useDefaultSwitch()), c.defaultOption);
        // In every row the frame is shown exactly when the default switch is.
        EXPECT_EQ(shown.framed(), c.defaultOption);
        shown.fill(QStringLiteral("1111"), QStringLiteral("2222"), QStringLiteral("2222"));
        // The slot is called directly instead of through the button; with these valid fields it
        // emits one request.
        shown.page.onChangePinRequested();
        ASSERT_EQ(shown.requests.size(), 1u);
        EXPECT_EQ(shown.requests.front().loginUserType, c.loginUserType);
        EXPECT_EQ(shown.requests.front().newPin, std::optional<std::string>("2222"));
    }
}

// The second argument marks the User PIN blocked; with changers 3 in control mode the chooser
// starts on the Admin entry and is disabled, so the frame, the switch and the rule list show.
TEST(ChangePinPage, DefaultPinChosenByTheAdminSendsNoNewPin)
{
    ShownPage shown(userDesc(true, 3u, {{QStringLiteral("contain 6 or more characters"),
                                         [](const QString& pin) { return pin.size() >= 6; }}}),
                    true);
    ASSERT_NE(shown.page.userChooser(), nullptr);
    EXPECT_EQ(shown.page.userChooser()->currentText(), QStringLiteral("Current Admin PIN-code"));
    EXPECT_FALSE(shown.page.userChooser()->isEnabled()) << "the User PIN is blocked: only the Admin can";
    EXPECT_TRUE(shown.framed());
    EXPECT_TRUE(shown.shows(shown.page.useDefaultSwitch()));
    EXPECT_TRUE(shown.shows(shown.page.ruleList()));

    // "abc" breaks the six-character rule, yet the switch makes the rules moot.
    shown.type(ChangePinPage::NewPin, QStringLiteral("abc"));
    shown.page.useDefaultSwitch()->click();
    EXPECT_FALSE(shown.shows(shown.page.pinField(ChangePinPage::NewPin)));
    EXPECT_FALSE(shown.shows(shown.page.pinField(ChangePinPage::Confirmation)));
    EXPECT_FALSE(shown.shows(shown.page.ruleList()));
    // With the switch on, the new PIN and confirmation are hidden and ignored; Change is off only
    // because the current PIN is still empty.
    EXPECT_FALSE(shown.page.changeButton()->isEnabled());
    shown.type(ChangePinPage::CurrentPin, QStringLiteral("87654321"));
    EXPECT_TRUE(shown.page.changeButton()->isEnabled()) << "only the current PIN is needed";
    shown.page.changeButton()->click();
    ASSERT_EQ(shown.requests.size(), 1u);
    EXPECT_EQ(shown.requests.front().loginUserType, 1);
    // Choosing the default sends login type 1 and no new PIN at all.
    EXPECT_EQ(shown.requests.front().newPin, std::nullopt);

    // Off again: the fields come back with what they held.
    shown.page.useDefaultSwitch()->click();
    EXPECT_TRUE(shown.shows(shown.page.pinField(ChangePinPage::NewPin)));
    EXPECT_EQ(shown.page.pinField(ChangePinPage::NewPin)->pinEdit()->text(), QStringLiteral("abc"));
}

// With the User PIN not blocked the chooser is enabled and starts on the user, unframed; picking
// the Admin entry brings the frame and switch.
TEST(ChangePinPage, ChoosingTheUserDropsTheFrameAndTheDefaultOption)
{
    ShownPage shown(userDesc(true, 3u, {}));
    Primitives::ComboBox* chooser = shown.page.userChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isEnabled());
    EXPECT_FALSE(shown.framed());
    chooser->select(QStringLiteral("Current Admin PIN-code"));
    EXPECT_TRUE(shown.framed());
    shown.type(ChangePinPage::NewPin, QStringLiteral("5555"));
    shown.page.useDefaultSwitch()->click();
    EXPECT_FALSE(shown.shows(shown.page.pinField(ChangePinPage::NewPin)));

    // Going back to the user hides the frame and switch and restores the new PIN field with its
    // "5555", though the switch was left on.
    chooser->select(QStringLiteral("Current User PIN-code"));
    EXPECT_FALSE(shown.framed());
    EXPECT_FALSE(shown.shows(shown.page.useDefaultSwitch()));
    EXPECT_TRUE(shown.shows(shown.page.pinField(ChangePinPage::NewPin)));
    EXPECT_EQ(shown.page.pinField(ChangePinPage::NewPin)->pinEdit()->text(), QStringLiteral("5555"));
    shown.fill(QStringLiteral("1111"), QStringLiteral("2222"), QStringLiteral("2222"));
    shown.page.onChangePinRequested();
    ASSERT_EQ(shown.requests.size(), 1u);
    EXPECT_EQ(shown.requests.front().loginUserType, 0);
    // The request carries the new PIN and login type 0, so the switch left on is ignored for the
    // user.
    EXPECT_EQ(shown.requests.front().newPin, std::optional<std::string>("2222")) << "the switch counts only for the Admin";
}

// Error text from the enterer goes under the current PIN field and is cleared by the next
// keystroke there.
TEST(ChangePinPage, WrongPinTextUnderTheCurrentPin)
{
    ShownPage shown(ChangePinPage::GuiDesc{1, false, std::nullopt, std::nullopt});
    Primitives::DialogPinEdit* current = shown.page.pinField(ChangePinPage::CurrentPin);
    shown.type(ChangePinPage::CurrentPin, QStringLiteral("1234"));
    shown.page.onEnteredPinError(QStringLiteral("Invalid PIN-code. Attempts left: 2"));
    EXPECT_TRUE(current->pinEdit()->hasError());
    EXPECT_EQ(current->errorLine()->text(), QStringLiteral("Invalid PIN-code. Attempts left: 2"));
    QTest::keyClick(current->pinEdit(), '5');
    EXPECT_FALSE(current->pinEdit()->hasError());

    shown.page.onEnteredPinError(QStringLiteral("Invalid PIN-code. Attempts left: 1"));
    // The call without an argument clears both the mark and the error line.
    shown.page.onEnteredPinError();
    EXPECT_FALSE(current->pinEdit()->hasError());
    EXPECT_EQ(current->errorLine()->text(), QString());
}

} // namespace
