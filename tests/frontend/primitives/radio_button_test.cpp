/*
 * Drives one RadioButton through normal, hovered, pressed, checked, disabled and unchecked states
 * next to a sibling in the same parent, and in each state waits for its animations, renders it on
 * white and compares a ring pixel and a dot pixel with palette colours painted on white.
 */
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/radio_button.h"
#include "tests/frontend/primitives/pixel_probe.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace PixelProbe;
using Primitives::RadioButton;

// Inside the dot, and between the dot and the ring.
const QPoint dotSpot(8, 8);
const QPoint ringFill(9, 3);

TEST(RadioButton, EachStateShowsItsRingAndDot)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* radio = new RadioButton("DER");
    auto* other = new RadioButton("PEM");
    layout->addWidget(radio);
    layout->addWidget(other);
    showAndExpose(host);

    // Waits for the radio's animations before rendering, so each check sees the end colour of a
    // transition.
    auto look = [&] {
        EXPECT_TRUE(settle(*radio));
        return renderOnWhite(*radio);
    };
    QImage image = look();
    EXPECT_TRUE(near(image.pixelColor(ringFill), Qt::white)) << "normal";
    EXPECT_TRUE(near(image.pixelColor(dotSpot), Qt::white));

    hover(*radio, true);
    image = look();
    EXPECT_TRUE(near(image.pixelColor(ringFill), paletteOnWhite(13))) << "hovered";

    // (9, 9) lies inside the indicator, so the press reaches the button.
    QTest::mousePress(radio, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
    image = look();
    EXPECT_TRUE(near(image.pixelColor(ringFill), paletteOnWhite(14))) << "pressed";

    QTest::mouseRelease(radio, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
    ASSERT_TRUE(radio->isChecked());
    image = look();
    EXPECT_TRUE(near(image.pixelColor(ringFill), paletteOnWhite(15))) << "checked, still hovered";
    EXPECT_TRUE(near(image.pixelColor(dotSpot), paletteOnWhite(16)));
    // The accent is 5 while checked and expected back at 0 once unchecked.
    EXPECT_EQ(radio->accentSize(), 5);

    // No disabled look of its own: the ring stays as it was.
    radio->setEnabled(false);
    image = look();
    EXPECT_TRUE(near(image.pixelColor(ringFill), paletteOnWhite(15))) << "checked, disabled";
    EXPECT_TRUE(near(image.pixelColor(dotSpot), paletteOnWhite(16)));
    radio->setEnabled(true);
    hover(*radio, false);

    other->click();
    EXPECT_FALSE(radio->isChecked()) << "buttons of one parent exclude each other";
    image = look();
    EXPECT_TRUE(near(image.pixelColor(dotSpot), Qt::white));
    EXPECT_EQ(radio->accentSize(), 0);
}

} // namespace
