/*
 * Tests the two-segment User/Admin switch with its sliding highlight. A Recorder collects every
 * switched signal, and each test shows the switch first. Checks cover the size, the highlight
 * position rectPos, text colours by palette index, and pixels sampled from a render on white.
 * Clicking the chosen segment does nothing. Clicking the other one emits its element and slides
 * the highlight from 4 to 168. A second click while the slide runs reverses that same animation
 * where it stands.
 */
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/user_type_switch.h"
#include "tests/frontend/primitives/animation_pause.h"
#include "tests/frontend/primitives/pixel_probe.h"

#include <QPropertyAnimation>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace PixelProbe;
using Primitives::UserTypeButton;
using Primitives::UserTypeSwitch;

// Under the left end of each segment, clear of the texts.
const QPoint userSpot(22, 20);
// White at one of these spots means the highlight lies under that segment; palette colour 23 over
// white means it does not.
const QPoint adminSpot(175, 20);

// Stores each switched element as an int, in emission order, so tests can compare whole sequences.
// The switch is the connection's context, so the connection lasts only as long as the switch.
struct Recorder {
    explicit Recorder(UserTypeSwitch& userSwitch)
    {
        QObject::connect(&userSwitch, &UserTypeSwitch::switched, &userSwitch,
                         [this](UserTypeButton::UiElement element) { seen.push_back(element); });
    }
    // The expectations read User as 0 and Admin as 1.
    std::vector<int> seen;
};

TEST(UserTypeSwitch, StartsAtUserAndIgnoresTheCurrentSegment)
{
    UserTypeSwitch userSwitch;
    Recorder recorder(userSwitch);
    showAndExpose(userSwitch);
    // 336 wide and 40 high. The highlight starts at x 4 under User; at Admin it sits at 168, half
    // of 336.
    EXPECT_EQ(userSwitch.size(), QSize(336, 40));
    EXPECT_EQ(userSwitch.rectPos(), 4);
    EXPECT_TRUE(userSwitch.button(UserTypeButton::User)->isChecked());
    EXPECT_EQ(userSwitch.button(UserTypeButton::User)->textColor(), palette(1));
    EXPECT_EQ(userSwitch.button(UserTypeButton::Admin)->textColor(), palette(3));
    const QImage image = renderOnWhite(userSwitch);
    EXPECT_TRUE(near(image.pixelColor(userSpot), Qt::white));
    EXPECT_TRUE(near(image.pixelColor(adminSpot), paletteOnWhite(23)));

    // Clicking the segment that is already chosen emits nothing and starts no slide.
    userSwitch.button(UserTypeButton::User)->click();
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_NE(userSwitch.highlightAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(userSwitch.rectPos(), 4);
}

TEST(UserTypeSwitch, TheHighlightFollowsTheChosenSegment)
{
    UserTypeSwitch userSwitch;
    Recorder recorder(userSwitch);
    showAndExpose(userSwitch);
    UserTypeButton* admin = userSwitch.button(UserTypeButton::Admin);
    // Hover is checked after settling, because the colour is read only once things are still.
    hover(*admin, true);
    ASSERT_TRUE(settle(userSwitch));
    EXPECT_EQ(admin->textColor(), palette(2)) << "a hovered unchosen segment";

    admin->click();
    EXPECT_EQ(recorder.seen, std::vector<int>{1});
    EXPECT_EQ(userSwitch.current(), UserTypeButton::Admin);
    ASSERT_TRUE(settle(userSwitch));
    EXPECT_EQ(userSwitch.rectPos(), 168);
    EXPECT_EQ(admin->textColor(), palette(1)) << "chosen wins over hovered";
    EXPECT_EQ(userSwitch.button(UserTypeButton::User)->textColor(), palette(3));
    const QImage image = renderOnWhite(userSwitch);
    EXPECT_TRUE(near(image.pixelColor(adminSpot), Qt::white));
    EXPECT_TRUE(near(image.pixelColor(userSpot), paletteOnWhite(23)));
}

TEST(UserTypeSwitch, AQuickSecondClickTurnsTheRunningSlideRound)
{
    UserTypeSwitch userSwitch;
    Recorder recorder(userSwitch);
    showAndExpose(userSwitch);
    userSwitch.button(UserTypeButton::Admin)->click();
    QPropertyAnimation* slide = userSwitch.highlightAnimation();
    // Pauses the running animations at their halfway point and returns them, so the test can act
    // mid-slide.
    const auto held = AnimationPause::holdHalfway(userSwitch);
    ASSERT_TRUE(held.contains(slide)) << "the click starts the slide";
    const int halfway = slide->currentTime();
    const int between = userSwitch.rectPos();
    EXPECT_GT(between, 4) << "the highlight is on its way";
    EXPECT_LT(between, 168);

    // The User click mid-slide emits 0 and flips the direction of the same animation at its
    // current time, so the highlight does not jump.
    userSwitch.button(UserTypeButton::User)->click();
    EXPECT_EQ(recorder.seen, (std::vector<int>{1, 0}));
    EXPECT_EQ(slide->direction(), QAbstractAnimation::Backward);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running) << "the same slide runs on";
    EXPECT_EQ(slide->currentTime(), halfway) << "it turns round where it is, not from an end";
    EXPECT_EQ(userSwitch.rectPos(), between);
    // Once resumed, the reversed slide runs back to 4, and User ends up checked.
    AnimationPause::resume(held);
    ASSERT_TRUE(settle(userSwitch));
    EXPECT_EQ(userSwitch.rectPos(), 4);
    EXPECT_TRUE(userSwitch.button(UserTypeButton::User)->isChecked());
}

} // namespace
