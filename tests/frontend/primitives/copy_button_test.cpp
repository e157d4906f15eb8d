/*
 * Tests the copy button's tooltip. A press shows the tip and starts a 1400 ms hide timer, while
 * clicked only comes with the release. A second press while the timer runs restarts it, so a
 * single timeout fires; after it the tip is no longer shown, and it hides once its fade has run
 * back. A second test deletes the button and expects the tip to be gone once deferred deletions
 * run.
 */
#include "frontend/primitives/copy_button_without_text.h"
#include "frontend/primitives/tool_tip.h"
#include "tests/frontend/primitives/pixel_probe.h"
#include "tests/frontend/support/ui_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace PixelProbe;
using Primitives::CopyButtonWithoutText;

TEST(CopyButtonWithoutText, ASecondPressRestartsTheTooltipTime)
{
    QWidget window;
    window.resize(200, 100);
    auto* layout = new QVBoxLayout(&window);
    auto* button = new CopyButtonWithoutText(&window, 0);
    layout->addWidget(button);
    showAndExpose(window);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTimer* timer = button->hideTimer();
    QSignalSpy timeouts(timer, &QTimer::timeout);

    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_TRUE(button->toolTip()->isShown());
    EXPECT_TRUE(button->toolTip()->isVisible());
    EXPECT_EQ(timer->interval(), 1400);
    EXPECT_EQ(clicked.count(), 0) << "clicked follows the release";
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    // Part of the first run has passed when the second press comes.
    ASSERT_TRUE(FrontendTest::waitUntil([&] { return timer->remainingTime() < timer->interval() / 2; }));
    const int leftAfterFirst = timer->remainingTime();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_GT(timer->remainingTime(), leftAfterFirst) << "the time starts again";
    EXPECT_TRUE(button->toolTip()->isShown());

    ASSERT_TRUE(FrontendTest::waitUntil([&] { return timeouts.count() >= 1; }));
    // One timeout in all: the restarted run is the only one that fires.
    EXPECT_EQ(timeouts.count(), 1) << "the first run was stopped, not left to fire";
    EXPECT_FALSE(button->toolTip()->isShown());
    EXPECT_TRUE(FrontendTest::waitUntil([&] { return !button->toolTip()->isVisible(); }))
        << "the tip hides once its fade has run back";
    EXPECT_EQ(button->toolTip()->parentWidget(), &window) << "the tip lives in the anchor's window";
}

TEST(CopyButtonWithoutText, TheTipGoesWithTheButton)
{
    QWidget window;
    auto* button = new CopyButtonWithoutText(&window, 1);
    QPointer<QWidget> tip = button->toolTip();
    delete button;
    // Lets the event loop turn once, then runs the posted deletions, after which the tip is
    // expected to be gone.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tip.isNull());
}

} // namespace
