// The side panel: when it asks to be closed, how it follows its parent, what
// it does with the widget it hosts; and the shadow strip.
#include "frontend/primitives/shadow.h"
#include "frontend/primitives/side_panel.h"
#include "tests/frontend/primitives/shell_test_support.h"

#include <QLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Primitives::SidePanel;

class SidePanelTest : public testing::Test {
protected:
    // The window is shown before the panel is made, so the panel starts inside a laid-out, visible
    // parent and hosts an empty widget.
    SidePanelTest()
    {
        window.resize(1000, 600);
        window.show();
        panel = new SidePanel(&window);
        panel->setWidget(new QWidget());
    }

    void showSettled()
    {
        panel->showPanel();
        // The panel blocks its own signals while it slides, so unblocked signals mark the slide as
        // finished.
        ASSERT_TRUE(ShellTest::settle([this] { return !panel->signalsBlocked(); }));
    }

    QWidget window;
    SidePanel* panel;
};

TEST_F(SidePanelTest, AClickBesideOrEscapeAsksToCloseButNotDuringASlide)
{
    QSignalSpy close(panel, &SidePanel::closePanelRequested);
    panel->showPanel();
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 100));
    // A click during the slide-in is ignored because the panel's signals are still blocked.
    EXPECT_EQ(close.count(), 0) << "sliding in";
    ASSERT_TRUE(ShellTest::settle([this] { return !panel->signalsBlocked(); }));
    // The panel is 384 wide, flush with the right edge: x = 1000 - 384 = 616, and as tall as the
    // window.
    EXPECT_EQ(panel->geometry(), QRect(1000 - 384, 0, 384, 600));
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));

    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(close.count(), 1);
    // x 700 lies past 616, inside the panel, so this click asks for nothing.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(700, 300)); // on the panel's place
    EXPECT_EQ(close.count(), 1);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(close.count(), 2);
    // Clicks and Escape only ask; the panel stays until its owner hides it.
    EXPECT_TRUE(panel->isVisible()) << "the owner decides";
}

TEST_F(SidePanelTest, StaysFlushWithTheRightEdgeWhenTheParentResizes)
{
    showSettled();
    window.resize(1200, 700);
    // After the resize the panel moves to x = 816 and takes the new height of 700.
    EXPECT_EQ(panel->geometry(), QRect(1200 - 384, 0, 384, 700));
}

TEST_F(SidePanelTest, HidesThenCallsBackOnceAndNeverWhenAlreadyHidden)
{
    showSettled();
    int calls = 0;
    panel->hidePanel([&calls] { ++calls; });
    ASSERT_TRUE(ShellTest::settle([this] { return !panel->isVisible(); }));
    // The extra wait gives a second call time to arrive if one were made.
    QTest::qWait(50);
    EXPECT_EQ(calls, 1);

    panel->hidePanel([&calls] { ++calls; });
    // Hiding an already hidden panel never calls the callback, even after more time than a slide
    // takes.
    QTest::qWait(600);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(panel->signalsBlocked()) << "until the next show has slid in";
    // A later show still slides in and unblocks the signals.
    showSettled();
}

TEST_F(SidePanelTest, ANewHostedWidgetReplacesTheOldOneWhichGoesLater)
{
    QPointer<QWidget> old = new QWidget();
    panel->setWidget(old);
    auto* replacement = new QWidget();
    panel->setWidget(replacement);
    // The layout holds only the new widget; the old one is not left beside it.
    EXPECT_EQ(panel->layout()->count(), 1);
    EXPECT_EQ(panel->layout()->itemAt(0)->widget(), replacement);
    EXPECT_FALSE(old.isNull()) << "deleted through the event loop";
    // The old widget is removed with deleteLater, so it goes only once pending deletions run.
    ShellTest::flushDeletions();
    EXPECT_TRUE(old.isNull());
}

TEST(Shadow, IsTenPixelsTallAndLetsClicksThrough)
{
    QWidget parent;
    auto* shadow = new Primitives::Shadow(&parent);
    shadow->resize(300, 200);
    // The shadow keeps a height of 10 even when asked for 200.
    EXPECT_EQ(shadow->height(), 10);
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage picture = shadow->grab().toImage();
    // The gradient runs from dark at row 0 to lighter at row 9.
    EXPECT_LT(qGray(picture.pixel(150, 0)), qGray(picture.pixel(150, 9))) << "darkest at the top";
}

} // namespace
