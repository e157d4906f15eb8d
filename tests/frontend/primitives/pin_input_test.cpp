/*
 * Tests of the PIN entry widgets: the eye button of PinEdit switching echo mode and icon, the PIN
 * never appearing in tooltips or accessible texts, the error state of DialogPinEdit cleared by the
 * next edit, the rule rows of DialogPinError read back from its layout and pixels, and the
 * background of DialogLineEdit following hover and press. Every widget lives on the stack of its
 * test and is driven by QTest clicks and keys or by events built by hand and sent directly, so
 * nothing here needs a shown window.
 */
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/dialog_pin_edit.h"
#include "frontend/primitives/dialog_pin_error.h"
#include "frontend/primitives/dialog_pin_watch_button.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/pin_edit.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QSvgWidget>
#include <QTest>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Primitives::DialogPinEdit;
using Primitives::DialogPinError;
using Primitives::PinEdit;

// Shared value searched for in every text the widgets expose.
const QString pin = QStringLiteral("8265");

TEST(PinEdit, EyeButtonShowsAndHidesThePin)
{
    PinEdit field(QStringLiteral("Enter User PIN-code"));
    field.resize(300, 40);
    auto* eye = field.watchButton();
    EXPECT_EQ(field.echoMode(), QLineEdit::Password);
    // NoFocus keeps a click on the eye from taking focus away from the field.
    EXPECT_EQ(eye->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(eye->iconName(), QStringLiteral(":/images/ic_show_pin"));

    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(field.echoMode(), QLineEdit::Normal);
    EXPECT_EQ(eye->iconName(), QStringLiteral(":/images/ic_hide_pin"));
    // With the PIN shown, the hints still mark the input as sensitive and turn predictive text
    // off.
    EXPECT_TRUE(field.inputMethodHints() & Qt::ImhSensitiveData) << "shown, but still a secret";
    EXPECT_TRUE(field.inputMethodHints() & Qt::ImhNoPredictiveText);

    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(field.echoMode(), QLineEdit::Password);
    EXPECT_EQ(eye->iconName(), QStringLiteral(":/images/ic_show_pin"));
}

TEST(PinEdit, ThePinStaysOutOfTooltipsAndAccessibleTexts)
{
    DialogPinEdit widget(QStringLiteral("Enter User PIN-code"), false);
    PinEdit* field = widget.pinEdit();
    QTest::keyClicks(field, pin);
    ASSERT_EQ(field->text(), pin);
    // The first pass checks the masked field, the second clicks the eye once and repeats every
    // check with the PIN shown.
    for (bool shown : {false, true}) {
        if (shown) {
            QTest::mouseClick(field->watchButton(), Qt::LeftButton);
        }
        for (QWidget* w : std::initializer_list<QWidget*>{&widget, field, field->watchButton()}) {
            EXPECT_FALSE(w->toolTip().contains(pin));
            EXPECT_FALSE(w->accessibleName().contains(pin));
            EXPECT_FALSE(w->accessibleDescription().contains(pin));
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).contains(pin));
            EXPECT_FALSE(accessible->text(QAccessible::Description).contains(pin));
            EXPECT_FALSE(accessible->text(QAccessible::Help).contains(pin));
            // The Value text is only checked while masked, as a shown field exposes its text
            // there.
            if (!shown) {
                EXPECT_FALSE(accessible->text(QAccessible::Value).contains(pin)) << "masked to assistive tools too";
            }
        }
    }
}

TEST(DialogPinEdit, ErrorClearedByTheNextEdit)
{
    DialogPinEdit widget(QStringLiteral("Enter User PIN-code"), false);
    PinEdit* field = widget.pinEdit();
    ASSERT_NE(widget.errorLine(), nullptr);
    QTest::keyClicks(field, pin);
    widget.setError(true, QStringLiteral("Bad PIN-code"));
    EXPECT_TRUE(field->hasError());
    // The error border is detected by the hex ARGB name of palette colour 5 appearing in the
    // field's style sheet.
    EXPECT_TRUE(field->styleSheet().contains(HelmParams::instance().color(5).name(QColor::HexArgb)));
    EXPECT_EQ(widget.errorLine()->text(), QStringLiteral("Bad PIN-code"));

    // A single backspace is an edit, so it clears both the field's error and the error line.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(field->hasError());
    EXPECT_FALSE(field->styleSheet().contains(HelmParams::instance().color(5).name(QColor::HexArgb)));
    EXPECT_TRUE(widget.errorLine()->text().isEmpty());

    // Text set from code counts as a change too.
    widget.setError(true, QStringLiteral("Bad PIN-code"));
    field->setText(QStringLiteral("1"));
    EXPECT_FALSE(field->hasError());

    // With true as second argument no error line exists, yet setError still marks the field.
    DialogPinEdit bare(QStringLiteral("Enter User PIN-code"), true);
    EXPECT_EQ(bare.errorLine(), nullptr);
    bare.setError(true, QStringLiteral("ignored"));
    EXPECT_TRUE(bare.pinEdit()->hasError()) << "the border shows without an error line";
}

// The rule rows as (text, indicator green) in the order shown.
std::vector<std::pair<QString, bool>> shownRules(const DialogPinError& rules)
{
    // Deferred deletions are run first so the layout read below holds only rows that survive them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<std::pair<QString, bool>> shown;
    // Relies on the third item of the top layout being the layout of the rows.
    QLayout* rows = rules.layout()->itemAt(2)->layout();
    for (int i = 0; i < rows->count(); ++i) {
        QWidget* row = rows->itemAt(i)->widget();
        // Inside the indicator's circle, above its check mark.
        const QColor dot = row->findChild<QSvgWidget*>()->grab().toImage().pixelColor(8, 3);
        // Counts as green only when opaque enough and clearly green, e.g. alpha above 200, green
        // above 150 and red below 60.
        const bool green = dot.alpha() > 200 && dot.green() > 150 && dot.red() < 60;
        shown.emplace_back(row->findChild<Primitives::Label*>()->text(), green);
    }
    return shown;
}

TEST(DialogPinError, RowsInTextOrderWithIndicators)
{
    const QString number = QStringLiteral("contain at least one number");
    const QString lowercase = QStringLiteral("contain at least one lowercase letter");
    DialogPinError::Rules rules;
    rules.emplace(number, [](const QString& p) { return std::any_of(p.begin(), p.end(), [](QChar c) { return c.isDigit(); }); });
    rules.emplace(lowercase, [](const QString& p) { return std::any_of(p.begin(), p.end(), [](QChar c) { return c.isLower(); }); });
    DialogPinError list(QStringLiteral("New User PIN-code should:"), rules);

    using Shown = std::vector<std::pair<QString, bool>>;
    // Rows come out in text order, so lowercase ('l') precedes number ('n') even though it was
    // added second.
    EXPECT_EQ(shownRules(list), (Shown{{lowercase, false}, {number, false}}));
    // "a" passes only the lowercase rule, so validate is false; "a1" passes both and gives true.
    EXPECT_FALSE(list.validate(QStringLiteral("a")));
    EXPECT_EQ(shownRules(list), (Shown{{lowercase, true}, {number, false}}));
    EXPECT_TRUE(list.validate(QStringLiteral("a1")));
    EXPECT_EQ(shownRules(list), (Shown{{lowercase, true}, {number, true}}));

    // With no rules there are no rows and any text validates.
    DialogPinError none(QStringLiteral("New User PIN-code should:"), {});
    EXPECT_TRUE(none.validate(pin));
    EXPECT_TRUE(shownRules(none).empty());
}

TEST(DialogLineEdit, BackgroundFollowsTheMouse)
{
    Primitives::DialogLineEdit field(QStringLiteral("Enter new name"));
    const auto& theme = HelmParams::instance();
    EXPECT_EQ(field.background(), theme.color(23));
    // Press events carry the button also in the buttons state, releases carry none; hover events
    // use (-1, -1) as the old position.
    auto send = [&field](QEvent::Type type, Qt::MouseButton button = Qt::NoButton) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            QMouseEvent event(type, QPointF(5, 5), button, type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&field, &event);
        } else {
            QHoverEvent event(type, QPointF(5, 5), QPointF(-1, -1));
            QApplication::sendEvent(&field, &event);
        }
    };
    send(QEvent::HoverEnter);
    EXPECT_EQ(field.visualState(), 2);
    send(QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(field.visualState(), 2) << "only the left button presses";
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(field.visualState(), 4);
    // The background changes through an animation, so each target value is waited for up to three
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.background().alpha() == 39; }, 3000));
    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(field.visualState(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.background().alpha() == 30; }, 3000));
    send(QEvent::HoverLeave);
    EXPECT_EQ(field.visualState(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.background() == theme.color(23); }, 3000));
}

} // namespace
