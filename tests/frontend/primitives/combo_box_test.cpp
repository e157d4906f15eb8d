/*
 * Tests ComboBox through pixel probes and its list menu. It checks face, border, text ink and
 * arrow colour in each state and that opening turns the arrow to -180 without waiting for a
 * running hover animation. Choosing an entry must emit textChanged while the list is still open
 * and move the check and demi-bold weight, select must accept only known texts, the list must be
 * capped at five 32-pixel rows, and short texts of kind 0 must shift left. The helpers scan pixel
 * rectangles, edges included, for the darkest ink, the first dark column or a blue-dominant pixel.
 */
#include "frontend/primitives/box_menu.h"
#include "frontend/primitives/box_menu_entry.h"
#include "frontend/primitives/combo_box.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label.h"
#include "frontend/primitives/text_utils.h"
#include "tests/frontend/primitives/animation_pause.h"
#include "tests/frontend/primitives/pixel_probe.h"
#include "tests/frontend/support/ui_wait.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace PixelProbe;
using Primitives::BoxMenuEntry;
using Primitives::ComboBox;

// The darkest pixel of an area: the ink of text drawn there.
QColor darkest(const QImage& image, const QRect& area)
{
    // Starts from white and keeps any pixel of lower lightness, so an area without ink returns
    // white.
    QColor found = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.lightness() < found.lightness()) {
                found = pixel;
            }
        }
    }
    return found;
}

// The leftmost column of an area holding ink darker than `limit`.
int firstInkColumn(const QImage& image, const QRect& area, int limit)
{
    // Columns are scanned outer so the first hit is the leftmost dark column; -1 when no pixel is
    // darker than the limit.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixelColor(x, y).lightness() < limit) {
                return x;
            }
        }
    }
    return -1;
}

// Whether the arrow square holds the teal arrow (else it is the grey one).
bool arrowIsTeal(const QImage& image, const QRect& square)
{
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A grey pixel has near-equal red and blue, so only a blue excess above 40 counts as
            // the teal arrow.
            if (pixel.blue() - pixel.red() > 40) {
                return true;
            }
        }
    }
    return false;
}

class ComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second argument is the kind, not an index: the box starts on "One". The fixture owns
        // the box and deletes it in TearDown.
        box = new ComboBox({"One", "Two", "Three"}, 1);
        showAndExpose(*box);
    }
    void TearDown() override { delete box; }

    QImage look()
    {
        EXPECT_TRUE(settle(*box));
        return renderOnWhite(*box);
    }

    // Kind 1 is 141 x 32: face, top border, text area and arrow square.
    const QPoint faceSpot{100, 6};
    const QPoint borderSpot{70, 1};
    const QRect textArea{12, 8, 60, 16};
    const QRect arrowSquare{117, 8, 16, 16};
    ComboBox* box = nullptr;
};

TEST_F(ComboBoxTest, EachStateShowsItsFaceBorderTextAndArrow)
{
    const QColor face = paletteOnWhite(23);
    QImage image = look();
    EXPECT_EQ(box->size(), QSize(141, 32));
    EXPECT_TRUE(near(image.pixelColor(faceSpot), face)) << "normal";
    EXPECT_TRUE(near(image.pixelColor(borderSpot), paletteOnWhite(11)));
    // Lightness below 90 means dark ink; the disabled case below expects over 130 instead.
    EXPECT_LT(darkest(image, textArea).lightness(), 90) << "text in palette 1";
    EXPECT_TRUE(arrowIsTeal(image, arrowSquare));

    hover(*box, true);
    image = look();
    EXPECT_TRUE(near(image.pixelColor(faceSpot), Primitives::blendColors(face, palette(13)))) << "hovered";

    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, faceSpot);
    image = look();
    EXPECT_TRUE(near(image.pixelColor(faceSpot), Primitives::blendColors(face, palette(14)))) << "pressed";
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, faceSpot);
    // isChecked reports the open list.
    ASSERT_TRUE(box->isChecked()) << "the click opened the list";
    image = look();
    EXPECT_TRUE(near(image.pixelColor(faceSpot), paletteOnWhite(0))) << "open";
    EXPECT_TRUE(near(image.pixelColor(borderSpot), paletteOnWhite(16)));
    EXPECT_EQ(box->arrowAngle(), -180);
    // The list is closed and the hover taken away so the disabled checks start from the normal
    // state.
    box->menu()->disappear();
    hover(*box, false);
    ASSERT_FALSE(box->isChecked());

    box->setEnabled(false);
    image = look();
    EXPECT_TRUE(near(image.pixelColor(faceSpot), paletteOnWhite(24))) << "disabled";
    EXPECT_TRUE(near(image.pixelColor(borderSpot), paletteOnWhite(11)));
    const QColor greyInk = darkest(image, textArea);
    EXPECT_GT(greyInk.lightness(), 130) << "text in palette 3";
    EXPECT_FALSE(arrowIsTeal(image, arrowSquare)) << "the grey arrow";
    // The grey arrow must still leave some ink below 200 in its square.
    EXPECT_LT(darkest(image, arrowSquare).lightness(), 200) << "an arrow is still drawn";

    box->setEnabled(true);
    EXPECT_TRUE(arrowIsTeal(look(), arrowSquare));
}

TEST_F(ComboBoxTest, OpeningTurnsTheArrowAndBorderAtOnce)
{
    hover(*box, true);
    // True while any animation owned by the box is running.
    const auto running = [this] {
        for (const QAbstractAnimation* animation : box->findChildren<QAbstractAnimation*>())
            if (animation->state() == QAbstractAnimation::Running) return true;
        return false;
    };
    ASSERT_TRUE(running()) << "the hover run is under way";
    // The click comes while the hover animation still runs, to show that opening does not queue
    // behind it.
    box->click();
    ASSERT_TRUE(box->isChecked());
    // Half of the 200 ms runs: the arrow has turned part of the way already.
    const auto held = AnimationPause::holdHalfway(*box);
    // Halfway the arrow sits strictly between 0 and -180.
    EXPECT_LT(box->arrowAngle(), 0) << "the open look does not wait for the hover run";
    EXPECT_GT(box->arrowAngle(), -180);
    EXPECT_TRUE(box->menu()->isVisible());
    AnimationPause::resume(held);
    ASSERT_TRUE(settle(*box));
    EXPECT_EQ(box->arrowAngle(), -180);
    EXPECT_EQ(box->border(), palette(16));
    box->menu()->disappear();
}

TEST_F(ComboBoxTest, ChoosingAnEntryChangesTheTextThenClosesTheList)
{
    QStringList order;
    // Records whether the box was still open when the text changed; the single "while open" entry
    // proves the text changes before the list closes.
    QObject::connect(box, &ComboBox::textChanged, box, [&](const QString& text) {
        order << "text " + text + (box->isChecked() ? " while open" : " after close");
    });
    box->click();
    ASSERT_TRUE(box->menu()->isVisible());
    const QList<BoxMenuEntry*> entries = box->menu()->entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0]->isChecked());
    // In Qt 5 weight 63 is DemiBold and 50 is Normal, so the chosen entry is demi-bold and the
    // others are not.
    EXPECT_EQ(entries[0]->label()->font().weight(), 63) << "the first entry starts demi-bold";

    entries[1]->click();
    EXPECT_EQ(order, QStringList{"text Two while open"});
    EXPECT_FALSE(box->isChecked()) << "the list closed";
    EXPECT_FALSE(box->menu()->isShown());
    EXPECT_EQ(box->currentText(), "Two");
    EXPECT_TRUE(entries[1]->isChecked());
    EXPECT_EQ(entries[1]->label()->font().weight(), 63);
    EXPECT_EQ(entries[0]->label()->font().weight(), 50);
    // isShown turns false at once, but the menu stays visible until its fade ends, hence the wait.
    ASSERT_TRUE(FrontendTest::waitUntil([&] { return !box->menu()->isVisible(); })) << "hidden after the fade";
}

TEST_F(ComboBoxTest, SelectChoosesKnownTextsOnly)
{
    QSignalSpy changed(box, &ComboBox::textChanged);
    // An unknown text emits nothing and keeps "One"; choosing the current text again still emits.
    box->select("Four");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(box->currentText(), "One");
    box->select("One");
    ASSERT_EQ(changed.count(), 1) << "the current text again is a choice too";
    box->select("Three");
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toString(), "Three");
    EXPECT_EQ(box->currentText(), "Three");
    EXPECT_TRUE(box->menu()->entries()[2]->isChecked());
}

TEST(ComboBox, TheListShowsAtMostFiveEntries)
{
    ComboBox seven({"1", "2", "3", "4", "5", "6", "7"}, 0);
    ComboBox two({"1", "2"}, 0);
    // Height is rows * 32 + 8 with at most five rows: 168 for seven entries, 72 for two; kind 0
    // makes the list 52 pixels wide.
    EXPECT_EQ(seven.menu()->height(), 5 * 32 + 8);
    EXPECT_EQ(two.menu()->height(), 2 * 32 + 8);
    EXPECT_EQ(seven.menu()->width(), 48 + 4);
}

TEST(ComboBox, ShortNumbersAreDrawnLeftOfTheArrow)
{
    // Kind 0 draws one character at x 12, two at 8, three at 4.
    const std::pair<QString, int> cases[] = {{"1", 12}, {"12", 8}, {"123", 4}};
    for (const auto& [text, x] : cases) {
        SCOPED_TRACE(text.toStdString());
        ComboBox box({text}, 0);
        showAndExpose(box);
        ASSERT_TRUE(settle(box));
        // The first column darker than 150 in the 24 x 16 strip at y 8 must fall within three
        // pixels of the expected start, to allow for glyph side bearing.
        const int ink = firstInkColumn(renderOnWhite(box), QRect(0, 8, 24, 16), 150);
        EXPECT_GE(ink, x);
        EXPECT_LE(ink, x + 3);
    }
}

} // namespace
