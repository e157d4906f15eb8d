/*
 * Tests CheckBox drawing and state. A pixel inside the box, rendered on white, is checked for the
 * normal, hovered, pressed, checked and disabled states along with the checkColor, borderColor and
 * resizableBoxSize properties. Clicking animates the inner square's size between 0 and 1 while
 * setChecked sets it at once, and the height grows by one font line for each extra caption line,
 * split by <br> or a newline.
 */
#include "frontend/primitives/check_box.h"
#include "frontend/primitives/helm_params.h"
#include "tests/frontend/primitives/animation_pause.h"
#include "frontend/primitives/text_utils.h"
#include "tests/frontend/primitives/pixel_probe.h"

#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace PixelProbe;
using Primitives::CheckBox;

// A spot inside the box, clear of the check mark.
QPoint boxSpot(const CheckBox& box)
{
    // Four pixels from the left and four below height / 2 - 10; for a 20-pixel-high box that is
    // (4, 4).
    return {4, box.height() / 2 - 10 + 4};
}

TEST(CheckBox, EachStateShowsItsBoxAndMark)
{
    CheckBox box("Save control mode as default", false);
    showAndExpose(box);
    // Waits for running animations to end before rendering, so each sample shows the final look of
    // a state.
    auto look = [&] {
        EXPECT_TRUE(settle(box));
        return renderOnWhite(box).pixelColor(boxSpot(box));
    };
    EXPECT_TRUE(near(look(), Qt::white)) << "normal";
    EXPECT_EQ(box.checkColor(), QColor(Qt::transparent));

    hover(box, true);
    EXPECT_TRUE(near(look(), paletteOnWhite(13))) << "hovered";
    EXPECT_EQ(box.checkColor(), palette(3)) << "the mark is previewed";

    // Press and release happen at the same point inside the widget, so the release completes a
    // click and checks the box.
    QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(near(look(), paletteOnWhite(14))) << "pressed";
    QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(box.isChecked());
    EXPECT_TRUE(near(look(), paletteOnWhite(16))) << "checked, still hovered";
    EXPECT_EQ(box.resizableBoxSize(), 1.0);
    EXPECT_EQ(box.checkColor(), palette(0));
    EXPECT_EQ(box.borderColor(), QColor(Qt::transparent));

    box.setEnabled(false);
    // Rendered without settling: the disabled look is expected at once.
    EXPECT_TRUE(near(renderOnWhite(box).pixelColor(boxSpot(box)), paletteOnWhite(23))) << "checked, disabled";
    EXPECT_EQ(box.checkColor(), palette(3));

    box.setChecked(false);
    EXPECT_TRUE(near(renderOnWhite(box).pixelColor(boxSpot(box)),
                     onWhite(Primitives::withAlphaF(palette(24), 0.6, true))))
        << "disabled";
    EXPECT_EQ(box.borderColor(), Primitives::withAlphaF(palette(3), 0.6, true));
    EXPECT_EQ(box.resizableBoxSize(), 0.0);
}

TEST(CheckBox, CheckingAnimatesWhileSetCheckedJumps)
{
    CheckBox box("Rule", false);
    showAndExpose(box);
    box.click();
    // Pauses the box's running animations at their midpoint and returns them; an empty result
    // means nothing was animating.
    const auto held = AnimationPause::holdHalfway(box);
    ASSERT_FALSE(held.isEmpty()) << "checking animates";
    EXPECT_GT(box.resizableBoxSize(), 0.0) << "the square grows";
    EXPECT_LT(box.resizableBoxSize(), 1.0);
    AnimationPause::resume(held);
    ASSERT_TRUE(settle(box));
    EXPECT_EQ(box.resizableBoxSize(), 1.0);

    // setChecked jumps straight to the end values, with no animation to settle.
    box.setChecked(false);
    EXPECT_EQ(box.resizableBoxSize(), 0.0) << "no animation";
    EXPECT_EQ(box.resizableBoxColor(), QColor(Qt::transparent));
    box.setChecked(true);
    EXPECT_EQ(box.resizableBoxSize(), 1.0);
    EXPECT_EQ(box.resizableBoxColor(), palette(16));
}

TEST(CheckBox, HeightFollowsTheCaptionLines)
{
    CheckBox one("One line", true);
    CheckBox three("First<br>second\nthird", false);
    EXPECT_GE(one.height(), 20);
    EXPECT_TRUE(one.isChecked());
    // Line height is measured with the shared font family at 14 pixels, so three caption lines are
    // taller than one by exactly two lines.
    QFont font(HelmParams::instance().fontFamily());
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    EXPECT_EQ(three.height() - one.height(), 2 * metrics.height());
    EXPECT_EQ(three.text(), "First<br>second\nthird");
    // Setting a one-line caption shrinks the height back to the single-line case.
    three.setText("Single");
    EXPECT_EQ(three.height(), one.height());
}

} // namespace
