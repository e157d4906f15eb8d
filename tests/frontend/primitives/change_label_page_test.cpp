/*
 * Tests the label-change page. Both Enter in the name field and the Change button emit
 * changePressed, and label() returns the text exactly as typed, with blanks, markup or nothing at
 * all. Focus goes back to the name field when showPages replaces a status page that had taken it.
 */
#include "frontend/primitives/change_label_page.h"
#include "frontend/primitives/dialog.h"
#include "frontend/primitives/dialog_line_edit.h"
#include "frontend/primitives/status_dialog_page.h"
#include "frontend/primitives/text_button.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Primitives::ChangeLabelPage;

// The page does no checking: an empty name is reported, and a name with surrounding blanks and
// tags comes back unchanged.
TEST(ChangeLabelPage, ReportsTheNameAsTyped)
{
    ChangeLabelPage page(QStringLiteral("Changing Zorvana label"));
    QSignalSpy pressed(&page, &ChangeLabelPage::changePressed);
    EXPECT_EQ(page.nameField()->placeholder(), QStringLiteral("Enter new Zorvana name"));

    // Enter in an empty field asks all the same; the page checks nothing.
    QTest::keyClick(page.nameField(), Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(page.label(), QString());

    QTest::keyClicks(page.nameField(), QStringLiteral("  My <b>key</b> "));
    // findChildren returns buttons in child order, so this also fixes Close before Change.
    const auto buttons = page.findChildren<Primitives::TextButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons.at(0)->text(), QStringLiteral("Close"));
    EXPECT_EQ(buttons.at(1)->text(), QStringLiteral("Change"));
    buttons.at(1)->click();
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_EQ(page.label(), QStringLiteral("  My <b>key</b> ")) << "blanks and markup kept as typed";
}

TEST(ChangeLabelPage, FocusReturnsToTheFieldWhenShownAgain)
{
    Primitives::Dialog dialog;
    // Raw heap page handed to the dialog, which the test never deletes itself.
    auto* page = new ChangeLabelPage(QStringLiteral("Changing Zorvana label"));
    dialog.pushPage(page);
    dialog.resize(384, 600);
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), page->nameField());

    // A status page covers it and takes the focus; back on the page, the field has it again.
    auto* status = new Primitives::StatusDialogPage(QStringLiteral("Changing Zorvana label"),
                                                    {Primitives::StatusDialogPage::Waiting, {}, {}});
    // The status page's Close button is made focusable and given focus, so the field demonstrably
    // loses it before the pages come back.
    auto* close = status->addCloseButton(QStringLiteral("Close"));
    dialog.showStatusPage(status);
    close->setFocusPolicy(Qt::StrongFocus);
    close->setFocus();
    EXPECT_NE(dialog.focusWidget(), page->nameField());
    dialog.showPages();
    // Going back to the pages must give focus to the name field, not leave it on the hidden
    // button.
    EXPECT_EQ(dialog.focusWidget(), page->nameField());
}

} // namespace
