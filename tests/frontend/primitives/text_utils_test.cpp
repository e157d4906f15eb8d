/*
 * Tests the free text and colour helpers: eliding and wrapping to a pixel width, colour blending
 * and alpha changes, colour-id markup, measuring rich text, and the rounded frame that masks a
 * widget. The text tests measure with the theme's font family at 14 pixels, the size themeFont
 * gives by default, so expected widths come from the same QFontMetrics the helpers see.
 */
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/text_utils.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QFont themeFont(int pixelSize = 14)
{
    QFont font(HelmParams::instance().fontFamily());
    font.setPixelSize(pixelSize);
    return font;
}

TEST(TextUtils, ElideKeepsTheLongestPrefixThatFitsWithTheDots)
{
    const QFont font = themeFont();
    const QFontMetrics metrics(font);

    QString fits = "token";
    // A text exactly as wide as the limit is left unchanged and elideText returns false.
    EXPECT_FALSE(Primitives::elideText(fits, font, metrics.horizontalAdvance(fits)));
    EXPECT_EQ(fits, "token");

    QString tiny = "certificate";
    // When even the dots do not fit, the result is just the dots.
    EXPECT_TRUE(Primitives::elideText(tiny, font, metrics.horizontalAdvance("...") - 1));
    EXPECT_EQ(tiny, "...");

    const QString original = "A certificate name that is far too long";
    // The limit is the width of a known prefix, so the elided text must be a prefix plus dots that
    // fits, while one more character plus dots would not; that makes it the longest such prefix.
    const int maxWidth = metrics.horizontalAdvance("A certificate na");
    QString elided = original;
    EXPECT_TRUE(Primitives::elideText(elided, font, maxWidth));
    ASSERT_TRUE(elided.endsWith("..."));
    const QString prefix = elided.chopped(3);
    EXPECT_TRUE(original.startsWith(prefix));
    EXPECT_LE(metrics.horizontalAdvance(elided), maxWidth);
    EXPECT_GT(metrics.horizontalAdvance(original.left(prefix.size() + 1) + "..."), maxWidth);
}

TEST(TextUtils, WrapBreaksAtSpacesAndKeepsOwnBreaks)
{
    const QFont font = themeFont();
    EXPECT_EQ(Primitives::wrapText("a b c", font, 1000), "a b c");
    // A 1-pixel width breaks at every space but never inside a word.
    EXPECT_EQ(Primitives::wrapText("a b c", font, 1), "a\nb\nc");
    EXPECT_EQ(Primitives::wrapText("one two\nthree", font, 1000), "one two\nthree");
    const int width = QFontMetrics(font).horizontalAdvance("Zorvana VPX");
    // The width fits "Zorvana VPX" only, so the break falls before "3.0".
    EXPECT_EQ(Primitives::wrapText("Zorvana VPX 3.0 NFC", font, width), "Zorvana VPX\n3.0 NFC");
}

TEST(TextUtils, ColoursBlendAndTakeNewAlpha)
{
    // Alpha 20 of 255 is about 0.078; each channel is 255 + (c - 255) * 0.078, so 0x34 = 52 gives
    // 239, 66 gives 240 and 82 gives 241, with a fully opaque result.
    EXPECT_EQ(Primitives::blendColors(QColor(255, 255, 255, 255), QColor(0x34, 0x42, 0x52, 20)),
              QColor(239, 240, 241, 255));
    // With false the new alpha replaces the old 40.
    EXPECT_EQ(Primitives::withAlpha(QColor(10, 20, 30, 40), 255, false), QColor(10, 20, 30, 255));
    QColor half(10, 20, 30);
    half.setAlphaF(0.5);
    // With true the new alpha scales the old one: 0.5 times 1.0 stays 0.5.
    EXPECT_NEAR(Primitives::withAlpha(half, 255, true).alphaF(), 0.5, 1e-3);
    EXPECT_NEAR(Primitives::withAlpha(QColor(255, 255, 255), false, 0.2).alphaF(), 0.2, 1e-3);
    // 0.5 times 0.6 gives 0.3.
    EXPECT_NEAR(Primitives::withAlphaF(half, 0.6, true).alphaF(), 0.3, 1e-3);
}

TEST(TextUtils, ColourMarkupKeepsTheTextAsItIs)
{
    EXPECT_EQ(Primitives::colorIdMarkup("5", 16), "<colorId=16>5</colorId>");
    // The text goes between the tags unchanged, percent sign and dot included.
    EXPECT_EQ(Primitives::colorIdMarkup("50%2 off.p12", 3), "<colorId=3>50%2 off.p12</colorId>");
}

TEST(TextUtils, TextSizeMeasuresAsTheLabelLaysOut)
{
    QFont font = themeFont();
    const QSize plain = Primitives::textSize("Certificates", font);
    // The string is laid out as rich text: bold tags make it wider and a line break doubles the
    // height.
    EXPECT_GT(Primitives::textSize("<b>Certificates</b>", font).width(), plain.width());
    EXPECT_EQ(Primitives::textSize("Certificates<br>Keys", font).height(), 2 * plain.height());
}

TEST(TextUtils, RoundedFrameClipsTheWidgetToItsShape)
{
    QWidget popup;
    popup.resize(60, 40);
    QImage canvas(popup.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // The frame sets the widget's mask to the rounded shape: the centre is inside, the corner at
    // (0, 0) is cut by the radius of 8, and the inside is filled white.
    Primitives::drawRoundedFrame(painter, popup.size(), &popup, 8);
    painter.end();
    EXPECT_TRUE(popup.mask().contains(QPoint(30, 20)));
    EXPECT_FALSE(popup.mask().contains(QPoint(0, 0)));
    EXPECT_EQ(canvas.pixelColor(30, 20).rgb(), QColor(255, 255, 255).rgb());
}

} // namespace
