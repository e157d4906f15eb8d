#include "frontend/primitives/helm_params.h"
#include "tests/frontend/primitives/animation_pause.h"
#include "frontend/primitives/option_switch.h"
#include "frontend/primitives/text_utils.h"
#include "tests/frontend/primitives/pixel_probe.h"

#include <QAbstractAnimation>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace PixelProbe;
using Primitives::OptionSwitch;

// A spot of the track the knob never covers, the knob's off and on centres.
const QPoint trackSpot(16, 1);
const QPoint offKnob(10, 10);
const QPoint onKnob(22, 10);

struct SwitchLook {
    bool checked;
    bool enabled;
    int trackId;
    bool knobOn;
};

TEST(OptionSwitch, EachStateShowsItsTrackAndKnob)
{
    // A disabled switch shows the knob off and greyed, checked or not.
    const SwitchLook looks[] = {
        {false, true, 22, false},
        {true, true, 16, true},
        {false, false, 23, false},
        {true, false, 23, false},
    };
    for (const SwitchLook& look : looks) {
        SCOPED_TRACE(testing::Message() << "checked " << look.checked << ", enabled " << look.enabled);
        OptionSwitch optionSwitch(false);
        showAndExpose(optionSwitch);
        optionSwitch.setChecked(look.checked);
        optionSwitch.setEnabled(look.enabled);
        ASSERT_TRUE(settle(optionSwitch));
        const QImage image = renderOnWhite(optionSwitch);
        const QColor track = paletteOnWhite(look.trackId);
        const QColor knobColour = look.enabled ? paletteOnWhite(0)
                                               : Primitives::blendColors(track, HelmParams::instance().color(3));
        EXPECT_TRUE(near(image.pixelColor(trackSpot), track));
        EXPECT_TRUE(near(image.pixelColor(look.knobOn ? onKnob : offKnob), knobColour));
        EXPECT_TRUE(near(image.pixelColor(look.knobOn ? offKnob : onKnob), track));
    }
}

TEST(OptionSwitch, ToggleSlidesTheKnobWhileAConstructedStateShowsAtOnce)
{
    OptionSwitch constructedOn(true);
    EXPECT_EQ(constructedOn.raruraX(), 22);
    EXPECT_EQ(constructedOn.background(), HelmParams::instance().color(16));
    EXPECT_EQ(constructedOn.sizeHint(), QSize(32, 20));

    OptionSwitch optionSwitch(false);
    showAndExpose(optionSwitch);
    optionSwitch.toggle();
    const auto held = AnimationPause::holdHalfway(optionSwitch);
    ASSERT_FALSE(held.isEmpty()) << "toggling animates";
    EXPECT_GT(optionSwitch.raruraX(), 10) << "the knob is on its way";
    EXPECT_LT(optionSwitch.raruraX(), 22);
    AnimationPause::resume(held);
    ASSERT_TRUE(settle(optionSwitch));
    EXPECT_EQ(optionSwitch.raruraX(), 22);
    EXPECT_EQ(optionSwitch.background(), HelmParams::instance().color(16));
}

TEST(OptionSwitch, ADisabledSwitchComesToRest)
{
    // The knob has no value of its own for the disabled state; asking for that
    // state again (as the button does whenever one of its runs ends) must not
    // start the knob's run over and over.
    OptionSwitch optionSwitch(true);
    showAndExpose(optionSwitch);
    optionSwitch.setEnabled(false);
    ASSERT_TRUE(settle(optionSwitch));
    QTest::qWait(250);
    for (const QAbstractAnimation* animation : optionSwitch.findChildren<QAbstractAnimation*>()) {
        EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    }
    EXPECT_EQ(optionSwitch.raruraX(), 10);
}

} // namespace
