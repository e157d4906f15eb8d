// The fixed widgets of the main window: header, board, backend-error screen,
// preview and the message box.
#include "frontend/primitives/app_header.h"
#include "frontend/primitives/backend_error.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/message_box.h"
#include "frontend/primitives/preview.h"
#include "frontend/primitives/zorvana_board.h"
#include "tests/frontend/primitives/shell_test_support.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Primitives::MessageBox;

const MessageBox::ButtonPolicy fixed{QSizePolicy::Fixed, QSizePolicy::Fixed};
const MessageBox::ButtonPolicy shared{QSizePolicy::Expanding, QSizePolicy::Preferred};

// The note text is rebuilt on each setControlMode call, so turning control mode off must give back
// exactly the version-only text the header started with.
TEST(AppHeader, TheControlModeNoteComesAndGoesBeforeTheVersion)
{
    Primitives::AppHeader header(false);
    EXPECT_EQ(header.noteText(), "Version: 1.1.0");
    header.setControlMode(true);
    // The control-mode words come first, then two spaces, a bullet, two spaces and the version.
    EXPECT_EQ(header.noteText(), QString::fromUtf8("Control mode enabled  \u2022  Version: 1.1.0"));
    header.setControlMode(false);
    EXPECT_EQ(header.noteText(), "Version: 1.1.0");

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&header);
    // The window is 900 pixels tall, far more than the header needs; the header still comes out 88
    // high after the layout runs, so it does not stretch with its parent.
    window.resize(1024, 900);
    layout->activate();
    EXPECT_EQ(header.height(), 88);
    // The header lives on the stack and is declared before the window, so the window is destroyed
    // first; taking the header out of the layout and unparenting it keeps the window from deleting
    // a stack object.
    layout->removeWidget(&header);
    header.setParent(nullptr);
}

TEST(ZorvanaBoard, HasItsSizeAndKeepsAPictureForAnUnknownTheme)
{
    Primitives::ZorvanaBoard board;
    // The hint and the minimum hint are the same 130 by 20, so a layout cannot squeeze the board
    // below its picture size.
    EXPECT_EQ(board.sizeHint(), QSize(130, 20));
    EXPECT_EQ(board.minimumSizeHint(), QSize(130, 20));
    EXPECT_TRUE(board.renderer()->isValid());

    // The theme's signal reaches a slot that must not throw.
    HelmParams::instance().setTheme(3);
    EXPECT_TRUE(board.renderer()->isValid());
    // HelmParams is a process-wide instance, so the theme goes back to 0 for the tests that run
    // after this one.
    HelmParams::instance().setTheme(0);
}

TEST(Preview, NeverAsksForLessThanTheContentArea)
{
    Primitives::Preview preview;
    // 1024 by 552 is the least the preview asks a layout for.
    EXPECT_EQ(preview.minimumSizeHint(), QSize(1024, 552));
    // Show and hide are separate animation objects, so starting one never reuses the other.
    EXPECT_NE(preview.animation(Primitives::AnimatedWidget::Show), preview.animation(Primitives::AnimatedWidget::Hide));
}

TEST(MessageBox, ShowsCentredOverItsParentAtItsFixedSize)
{
    QWidget window;
    // The odd sizes check the rounding: 1025/2 = 512 and 641/2 = 320 in integers, and the box's
    // halves are 184 and 118, so it lands at (328, 202).
    window.resize(1025, 641);
    // A 600-character text and a long title still leave the box at its fixed 368 by 236.
    auto* box = new MessageBox(&window, QString(600, 'x'), "A title long enough to need a second line somewhere");
    box->addCloseButton("OK", fixed);
    window.show();
    box->show();
    EXPECT_EQ(box->size(), QSize(368, 236));
    EXPECT_EQ(box->pos(), QPoint(512 - 184, 320 - 118));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(box->testAttribute(Qt::WA_TranslucentBackground));

    // With no parent there is nothing to centre over, so show leaves the position set by move,
    // here (5, 7).
    MessageBox orphan(nullptr, "text", "title");
    orphan.move(5, 7);
    orphan.show();
    EXPECT_EQ(orphan.pos(), QPoint(5, 7));
}

TEST(MessageBox, ShowsTitleTextAndButtonsInOrder)
{
    MessageBox box(nullptr, "To continue, the User's PIN must be changed", "Unable execute procedure");
    auto* close = box.addCloseButton("Close", shared);
    auto* change = box.addButton("Change", shared);
    box.show();
    box.layout()->activate();

    QStringList texts;
    // findChildren gives no promised order, so the labels are only checked for containing both
    // texts.
    for (const Primitives::Label* label : box.findChildren<Primitives::Label*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains("Unable execute procedure"));
    EXPECT_TRUE(texts.contains("To continue, the User's PIN must be changed"));
    // The close button was added first and stands to the left of Change.
    EXPECT_LT(close->x(), change->x()) << "in the order added";

    // A text too long for one line wraps inside the fixed width.
    MessageBox wrapped(nullptr, "The device may be working incorrectly or was disconnected", "Work is interrupted");
    wrapped.addCloseButton("OK", fixed);
    wrapped.show();
    const auto labels = wrapped.findChildren<Primitives::Label*>();
    const auto text = std::find_if(labels.begin(), labels.end(), [](const Primitives::Label* label) {
        return label->text().startsWith("The device");
    });
    ASSERT_NE(text, labels.end());
    // The second line's height arrives with a later layout pass.
    const int twoLines = 2 * QFontMetrics((*text)->font()).height();
    ASSERT_TRUE(ShellTest::settle([&] { return (*text)->height() == twoLines; }));
    // 368 wide less 24 pixels of margin on each side leaves 320 for the text.
    EXPECT_LE((*text)->width(), 368 - 2 * 24);
    EXPECT_EQ(wrapped.size(), QSize(368, 236));
    EXPECT_EQ(close->text(), "Close");
    EXPECT_EQ(change->text(), "Change");
}

TEST(MessageBox, TheCloseButtonOnlyAsksAndTheButtonsShareOrKeepTheirWidth)
{
    QWidget window;
    window.resize(1024, 640);
    auto* box = new MessageBox(&window, "To continue, the User's PIN must be changed", "Unable execute procedure");
    // The spy counts closeMessageBox, the request the close button sends to the box's owner.
    QSignalSpy close(box, &MessageBox::closeMessageBox);
    auto* closeButton = box->addCloseButton("Close", shared);
    auto* change = box->addButton("Change", shared);
    QSignalSpy changed(change, &QAbstractButton::clicked);
    window.show();
    box->show();
    box->layout()->activate();

    // The close button emits closeMessageBox once, the Change button's clicked stays silent, and
    // the box stays visible: closing is left to whoever listens.
    QTest::mouseClick(closeButton, Qt::LeftButton);
    EXPECT_EQ(close.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(closeButton->width(), change->width());
    // Two expanding buttons and the 8-pixel gap fill the 320-pixel row, for example 156 + 8 + 156.
    EXPECT_EQ(closeButton->width() + 8 + change->width(), 368 - 2 * 24);

    MessageBox single(nullptr, "The device may be working incorrectly or was disconnected", "Work is interrupted");
    auto* ok = single.addCloseButton("OK", fixed);
    single.show();
    single.layout()->activate();
    // A fixed-policy button keeps its own width, narrower than the row, and its middle lies within
    // one pixel of 184.
    EXPECT_LT(ok->width(), 368 - 2 * 24);
    EXPECT_NEAR(ok->x() + ok->width() / 2, 368 / 2, 1) << "a single fixed button stands centred";
}

} // namespace
