/*
 * Tests the PIN prompt page and its AskPin field with simulated keys and signal spies. The
 * Continue button turns on only after a user edit leaves text in the field, and both Enter and the
 * button emit pinSubmitted. An incorrect-PIN report marks the field until its next edit, and focus
 * goes back to the field once a covering widget is replaced by the pages. One test collects every
 * Qt log message during a full type, show, submit and reject cycle and checks that neither the log
 * nor any tooltip or accessible name holds part of the PIN.
 */
#include "frontend/primitives/ask_pin.h"
#include "frontend/primitives/ask_pin_page.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/dialog_pin_watch_button.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/pin_edit.h"
#include "frontend/primitives/text_button.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Primitives::AskPinPage;

// Returns a heap page with no parent, so the caller must own it: the tests either wrap it in a
// unique_ptr or push it into a Dialog and never delete it themselves.
AskPinPage* makePage()
{
    return new AskPinPage({QStringLiteral("Change PIN-code"), QStringLiteral("Enter User PIN-code to continue")},
                          QStringLiteral("Enter User PIN-code"));
}

// Continue follows user edits only: typing '7' turns it on, Backspace turns it off, and text set
// from code leaves it off.
TEST(AskPinPage, ContinueOnlyWithAPin)
{
    std::unique_ptr<AskPinPage> page(makePage());
    QSignalSpy submitted(page.get(), &AskPinPage::pinSubmitted);
    Primitives::PinEdit* field = page->pinField()->pinEdit();
    Primitives::TextButton* next = page->continueButton();
    EXPECT_EQ(next->text(), QStringLiteral("Continue"));
    EXPECT_FALSE(next->isEnabled());
    // Enter on the empty field is tried first, so the count stays at zero before any text exists.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 0) << "an empty field ignores Enter";

    QTest::keyClick(field, '7');
    EXPECT_TRUE(next->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 1);
    // The button is a second path to the same signal, taking the count from 1 to 2; submitting
    // twice does not clear the field, so pin() still reads "7".
    next->click();
    EXPECT_EQ(submitted.count(), 2);
    EXPECT_EQ(page->pin(), QStringLiteral("7"));

    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(next->isEnabled());

    // Text set from code is no user edit.
    field->setText(QStringLiteral("1234"));
    // The field holds four digits now, yet the button stays off because only a user edit re-checks
    // it.
    EXPECT_FALSE(next->isEnabled());
}

// onPinIncorrect marks the field and shows the attempts left while keeping the typed PIN; any
// later change, from the keyboard or from code, clears the mark.
TEST(AskPinPage, WrongPinMessageUntilTheNextEdit)
{
    std::unique_ptr<AskPinPage> page(makePage());
    Primitives::DialogPinEdit* pinField = page->pinField();
    QTest::keyClicks(pinField->pinEdit(), QStringLiteral("1234"));
    page->onPinIncorrect(3);
    EXPECT_TRUE(pinField->pinEdit()->hasError());
    // With a count of 3 the error line reads "Bad PIN-code. 3 attempts left".
    EXPECT_EQ(pinField->errorLine()->text(), QStringLiteral("Bad PIN-code. 3 attempts left"));
    EXPECT_EQ(page->pin(), QStringLiteral("1234")) << "the PIN stays for another try";

    QTest::keyClick(pinField->pinEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(pinField->pinEdit()->hasError());
    EXPECT_TRUE(pinField->errorLine()->text().isEmpty());
    // Backspace leaves "123", so the field is not empty and Continue stays on.
    EXPECT_TRUE(page->continueButton()->isEnabled());

    page->onPinIncorrect(3);
    // Unlike the Continue button, which ignores text set from code, the error mark is cleared by
    // it.
    pinField->pinEdit()->setText(QString());
    EXPECT_FALSE(pinField->pinEdit()->hasError()) << "a change from code clears the error too";
}

// The page is pushed into a real Dialog at 384 x 600 and shown, so focus handling is the one a
// user gets.
TEST(AskPinPage, FocusReturnsToThePinWhenShownAgain)
{
    Primitives::Dialog dialog;
    AskPinPage* page = makePage();
    dialog.pushPage(page);
    dialog.resize(384, 600);
    dialog.show();
    Primitives::PinEdit* field = page->pinField()->pinEdit();
    EXPECT_EQ(dialog.focusWidget(), field);

    // A nested widget takes the focus while it covers the page.
    auto* nested = new QLineEdit();
    dialog.showWidget(nested);
    nested->setFocus();
    EXPECT_EQ(dialog.focusWidget(), nested);
    // showPages replaces the nested widget with the pages, and focus must go back to the PIN field
    // rather than stay on the hidden line edit.
    dialog.showPages();
    EXPECT_EQ(dialog.focusWidget(), field);
}

// Everything Qt and the widgets log while a PIN is typed, shown, submitted and
// rejected.
QStringList messages;

// Matches the QtMessageHandler signature; it ignores type and context and appends every text to
// the shared list, which the test clears before installing it.
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    messages.append(message);
}

// Drives typing, the watch button, Enter, a Waiting status page, going back, a rejection with 2
// attempts and an edit; only the first four characters are searched, so a partial leak fails too.
TEST(AskPinPage, ThePinIsNeverLogged)
{
    const QString secret = QStringLiteral("5820317");
    messages.clear();
    // The previous handler is kept so it can be put back once the dialog is gone.
    QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    {
        Primitives::Dialog dialog;
        AskPinPage* page = makePage();
        dialog.pushPage(page);
        dialog.resize(384, 600);
        dialog.show();
        Primitives::PinEdit* field = page->pinField()->pinEdit();
        QTest::keyClicks(field, secret);
        QTest::mouseClick(field->watchButton(), Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_Return);
        dialog.showStatus(QStringLiteral("Change PIN-code"), {Primitives::StatusDialogPage::Waiting, {}, {}});
        dialog.showPages();
        page->onPinIncorrect(2);
        QTest::keyClick(field, Qt::Key_Backspace);
        // Every child widget of the dialog is searched, including those on the status page.
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            EXPECT_FALSE(w->toolTip().contains(secret.left(4)));
            EXPECT_FALSE(w->accessibleName().contains(secret.left(4)));
        }
    }
    // Restored only after the closing brace has destroyed the dialog, so messages logged during
    // teardown are collected as well.
    qInstallMessageHandler(previous);
    for (const QString& message : messages) {
        EXPECT_FALSE(message.contains(secret.left(4))) << message.toStdString();
    }
}

// AskPin on its own: textEdited carries a bool and Enter on the keypad also emits returnPressed.
TEST(AskPin, ForwardsEditsAndEnter)
{
    Primitives::AskPin askPin(QStringLiteral("Enter User PIN-code"));
    QSignalSpy edited(&askPin, &Primitives::AskPin::textEdited);
    QSignalSpy entered(&askPin, &Primitives::AskPin::returnPressed);
    Primitives::PinEdit* field = askPin.pinField()->pinEdit();
    QTest::keyClick(field, '5');
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_EQ(edited.count(), 2);
    // The bool is false after '5' leaves text and true after Backspace empties the field.
    EXPECT_FALSE(edited[0][0].toBool());
    EXPECT_TRUE(edited[1][0].toBool());
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(entered.count(), 1);

    QTest::keyClick(field, '5');
    // Setting the error text keeps the typed "5", shows the text under the field and marks the
    // field.
    askPin.setErrorText(QStringLiteral("Wrong"));
    EXPECT_EQ(askPin.text(), QStringLiteral("5"));
    EXPECT_EQ(askPin.pinField()->errorLine()->text(), QStringLiteral("Wrong"));
    EXPECT_TRUE(field->hasError());
}

} // namespace
