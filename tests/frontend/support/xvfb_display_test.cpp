// The display harness end to end: a Qt widget program drawn on a private Xvfb,
// its pixels found in the screenshot of the whole display.
#include "tests/frontend/support/xvfb_display.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
using zv_support::ChildProcess;
using zv_support::XvfbDisplay;

TEST(XvfbDisplay, ScreenshotShowsTheWindowOfAProgramOnTheDisplay)
{
    XvfbDisplay display(640, 480);
    ASSERT_FALSE(display.name().empty());

    ChildProcess window(zv_support::programBesideThisOne("xvfb_sample_widget"), {}, display.environment());
    ASSERT_EQ(window.readLine(30s), "shown");

    const std::string path = display.saveScreenshot("xvfb_sample_widget");
    const QImage shot(QString::fromStdString(path));
    ASSERT_FALSE(shot.isNull()) << path;
    EXPECT_EQ(shot.size(), QSize(640, 480));
    const QColor widget(0x33, 0x66, 0xcc);
    // The window spans (100, 120) to (399, 319).
    EXPECT_EQ(shot.pixelColor(100, 120), widget);
    EXPECT_EQ(shot.pixelColor(250, 220), widget);
    EXPECT_EQ(shot.pixelColor(399, 319), widget);
    EXPECT_NE(shot.pixelColor(99, 120), widget);
    EXPECT_NE(shot.pixelColor(400, 320), widget);

    window.closeInput();
    EXPECT_EQ(window.wait(30s), 0);
}

TEST(XvfbDisplay, TwoDisplaysAtOnceGetDifferentNumbers)
{
    XvfbDisplay first(320, 240);
    XvfbDisplay second(320, 240);
    EXPECT_NE(first.name(), second.name());
}

} // namespace
