// The context bar and its icon buttons, and the tooltip they slide in.
#include "frontend/primitives/context_area.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/icon_button.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"
#include "frontend/primitives/tool_tip.h"
#include "tests/frontend/primitives/animation_pause.h"
#include "tests/frontend/primitives/shell_test_support.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QSvgWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Primitives::ContextArea;
using Primitives::IconButton;
using Primitives::ToolTip;

// A window holding the bar at its full width.
class ContextAreaTest : public testing::Test {
protected:
    // Builds a 900 by 300 window with the bar at the top over a stretch, an empty title and no
    // buttons; the window is shown so geometry and visibility can be read.
    ContextAreaTest()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new ContextArea(QString());
        layout->addWidget(area);
        layout->addStretch(1);
        window.resize(900, 300);
        window.show();
    }

    // The row's widgets in order: 'B' for a button, '|' for a divider.
    QString rowShape() const
    {
        QString shape;
        for (QWidget* widget : rowWidgets()) {
            shape += qobject_cast<IconButton*>(widget) != nullptr ? 'B' : '|';
        }
        return shape;
    }

    // Walks the row layout found through the first button's parent, so dividers in the same layout
    // are listed too; with no buttons there is no way to reach the row and the list comes back
    // empty.
    std::vector<QWidget*> rowWidgets() const
    {
        std::vector<QWidget*> widgets;
        const auto buttons = area->rowButtons();
        // rowButtons is keyed by item type, so begin() gives any one button; the layout read is
        // that of the row widget the button sits in.
        QLayout* row = buttons.empty() ? nullptr : buttons.begin()->second->parentWidget()->layout();
        for (int i = 0; row != nullptr && i < row->count(); ++i) {
            widgets.push_back(row->itemAt(i)->widget());
        }
        return widgets;
    }

    QWidget window;
    ContextArea* area;
};

TEST_F(ContextAreaTest, BuildsTheRowInOrderWithPlacementsAndDividers)
{
    area->setButtons({{ContextArea::View, true},
                      {ContextArea::Export, true},
                      {ContextArea::Delete, true},
                      {ContextArea::Divider, true},
                      {ContextArea::Import, true},
                      {ContextArea::Refresh, true}});
    // Lets posted layout work finish before sizes and positions are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(rowShape(), "BBB|BB");
    const auto widgets = rowWidgets();
    // Expected tooltip placement per row slot: 0 for the first button, 2 for the last and 1 for
    // those between; the -1 at the divider's slot is never compared.
    const int placements[] = {0, 1, 1, -1, 1, 2};
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (auto* button = qobject_cast<IconButton*>(widgets[i])) {
            EXPECT_EQ(button->size(), QSize(32, 32));
            EXPECT_EQ(button->toolTip()->placement(), placements[i]) << "button " << i;
        } else {
            // Dividers are expected to be 1 by 16 pixels.
            EXPECT_EQ(widgets[i]->size(), QSize(1, 16));
        }
    }
    // geometry().right() is x + width - 1, hence the extra 1: a first button at x 0 and 32 wide
    // ends at 31, so a second at x 48 leaves the expected 16-pixel gap.
    EXPECT_EQ(widgets[1]->x() - widgets[0]->geometry().right() - 1, 16);

    // A single button is the last one; a later empty list empties the row.
    area->setButtons({{ContextArea::Refresh, true}});
    EXPECT_EQ(rowShape(), "B");
    area->setButtons({});
    EXPECT_TRUE(area->rowButtons().empty());
    // Clearing a row that is already empty must also leave it empty.
    area->setButtons({});
    EXPECT_TRUE(area->rowButtons().empty());
}

TEST_F(ContextAreaTest, OnlyEnabledButtonsReportAndDisabledOnesAreDimmed)
{
    // Records every buttonPressed emission with its item type argument.
    QSignalSpy pressed(area, &ContextArea::buttonPressed);
    area->setButtons({{ContextArea::Import, true}, {ContextArea::Delete, false}});
    IconButton* import = area->rowButtons().at(ContextArea::Import);
    IconButton* remove = area->rowButtons().at(ContextArea::Delete);

    // A click on the disabled button must not report.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 0);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(remove->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    // A disabled button is expected to carry an opacity effect at 0.4.
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.4);

    // No tooltip over a disabled button.
    ShellTest::hover(remove, true);
    EXPECT_FALSE(remove->toolTip()->isVisible());

    QTest::mouseClick(import, Qt::LeftButton);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed[0][0].value<ContextArea::ItemType>(), ContextArea::Import);

    // Enabling afterwards is expected to bring the effect to full opacity; the effect is looked up
    // again rather than read through the earlier pointer.
    remove->setEnabled(true);
    EXPECT_DOUBLE_EQ(qobject_cast<QGraphicsOpacityEffect*>(remove->graphicsEffect())->opacity(), 1.0);
}

TEST_F(ContextAreaTest, TheBackButtonAndItsGapShowOnlyWhenAsked)
{
    // Activating the layout applies geometry at once, so the x positions read next are current.
    window.layout()->activate();
    // The first Label child found is read as the title.
    const int titleX = [this] { return area->findChild<Primitives::Label*>()->x(); }();
    // Without the back button the title starts 24 pixels in.
    EXPECT_EQ(titleX, 24);
    EXPECT_FALSE(area->backButton()->isVisible());

    QSignalSpy pressed(area, &ContextArea::buttonPressed);
    area->setBackButtonVisible(true);
    area->setTitle("Certificate");
    window.layout()->activate();
    area->layout()->activate();
    EXPECT_TRUE(area->backButton()->isVisible());
    // With the back button shown, the title moves right by the button's 32 pixels and an 8-pixel
    // gap: 24 + 32 + 8 = 64.
    EXPECT_EQ(area->findChild<Primitives::Label*>()->x(), 24 + 32 + 8);
    QTest::mouseClick(area->backButton(), Qt::LeftButton);
    ASSERT_EQ(pressed.count(), 1);
    // The back button reports through the same signal, with the Back item type.
    EXPECT_EQ(pressed[0][0].value<ContextArea::ItemType>(), ContextArea::Back);
}

TEST_F(ContextAreaTest, AnUnknownActionIsLeftOutOfTheRow)
{
    // 42 is cast to an item type the bar does not know; the row keeps only the Import button.
    area->setButtons({{ContextArea::Import, true}, {static_cast<ContextArea::ItemType>(42), true}});
    EXPECT_EQ(rowShape(), "B");
    // An IconButton cannot be built as a Divider, and construction is expected to throw
    // std::out_of_range.
    EXPECT_THROW(IconButton(ContextArea::Divider, true, 0), std::out_of_range);
}

TEST(IconButton, ACaptionedButtonIsAsWideAsItsParts)
{
    // Built with false as its second argument, the button has no tooltip.
    IconButton refresh(ContextArea::Refresh, false, 0);
    EXPECT_EQ(refresh.toolTip(), nullptr);
    const int caption = Primitives::textSize("Refresh", refresh.font()).width();
    // The width is the caption's text width plus fixed parts of 8, 20, 8 and 10 pixels; a 50-pixel
    // caption would give 96 by 32.
    EXPECT_EQ(refresh.size(), QSize(8 + 20 + 8 + caption + 10, 32));
}

// A window with an anchor button at a given place; the tooltip's geometry is
// read in window coordinates.
struct TooltipScene {
    // Puts a 32 by 32 anchor at the given x and at y 50 in a 400 by 200 window, then shows a
    // tooltip for it at once with a start offset of -12 and the given slide duration.
    explicit TooltipScene(int anchorX, int placement, int durationMs = 200)
    {
        window.resize(400, 200);
        anchor = new QWidget(&window);
        anchor->setGeometry(anchorX, 50, 32, 32);
        window.show();
        tip = new ToolTip("Export", anchor, durationMs, placement);
        tip->showToolTip(-12);
    }
    // The scene deletes the tip itself before the window it is parented to goes.
    ~TooltipScene() { delete tip; }

    QWidget window;
    QWidget* anchor;
    ToolTip* tip;
};

TEST(ToolTip, PlacesItselfUnderTheAnchorAndFallsBackNearTheRightEdge)
{
    QFont font(HelmParams::instance().fontFamily());
    font.setPixelSize(12);
    // The expected tip width is the text width in the app font at 12 pixels, plus 44; the height
    // is 26.
    const int width = Primitives::textSize("Export", font).width() + 44;

    TooltipScene left(40, ToolTip::AlignedLeft);
    // The tip is a child widget of the anchor's window, not a top-level window.
    EXPECT_EQ(left.tip->parentWidget(), &left.window);
    EXPECT_FALSE(left.tip->isWindow());
    EXPECT_EQ(left.tip->size(), QSize(width, 26));
    // The slide ends at the anchor's x, 6 pixels under its bottom row: 50 + 31 + 6 = 87.
    EXPECT_EQ(left.tip->slideAnimation()->endValue().toRect(), QRect(40, 50 + 31 + 6, width, 26));
    // It starts 12 pixels higher, at 75, matching the -12 passed to showToolTip.
    EXPECT_EQ(left.tip->slideAnimation()->startValue().toRect().y(), 50 + 31 + 6 - 12);

    // Left-aligned near the right edge: centred instead.
    TooltipScene nearEdge(360, ToolTip::AlignedLeft);
    EXPECT_EQ(nearEdge.tip->slideAnimation()->endValue().toRect().x(), 360 + 16 - width / 2);

    TooltipScene right(200, ToolTip::AlignedRight);
    // Right-aligned, the tip's x is the anchor's right coordinate 231 minus the tip width.
    EXPECT_EQ(right.tip->slideAnimation()->endValue().toRect().x(), 200 + 31 - width);

    // Centred falls back to the right only when its left edge is past the window.
    TooltipScene centred(380, ToolTip::Centred);
    // Centred on the anchor's middle at 396 while its left edge is still inside the 400-wide
    // window; with a width of 80 the x would be 356.
    EXPECT_EQ(centred.tip->slideAnimation()->endValue().toRect().x(), 380 + 16 - width / 2);
    TooltipScene beyond(500, ToolTip::Centred);
    // With the anchor at 500 the centred tip's left edge is past the window, so it falls back to
    // the right-aligned formula.
    EXPECT_EQ(beyond.tip->slideAnimation()->endValue().toRect().x(), 500 + 31 - width);
}

TEST(ToolTip, LeavingMidwayTurnsTheSlideRoundAndHidesAtItsEnd)
{
    // A 2000 ms slide leaves time to act while it is halfway.
    TooltipScene scene(40, ToolTip::AlignedLeft, 2000);
    QPropertyAnimation* slide = scene.tip->slideAnimation();
    // Midway however busy the machine is: held at half, then let run on.
    const auto held = AnimationPause::holdHalfway(*scene.tip);
    ASSERT_FALSE(held.isEmpty());
    AnimationPause::resume(held);
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    // The time reached on the forward run, compared after the turn.
    const int elapsed = slide->currentTime();

    scene.tip->hideToolTip();
    // Hiding mid-slide keeps the same animation running, now backward, and the tip stays visible
    // until the backward run ends.
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide->direction(), QAbstractAnimation::Backward);
    EXPECT_GE(slide->currentTime(), elapsed) << "continues from where it was";
    EXPECT_TRUE(scene.tip->isVisible());
    ASSERT_TRUE(ShellTest::settle([&] { return !scene.tip->isVisible(); }));
    EXPECT_FALSE(scene.tip->isShown());

    // Showing again from hidden runs the slide to its end and leaves the tip visible.
    scene.tip->showToolTip(-12);
    ASSERT_TRUE(ShellTest::settle([&] { return slide->state() == QAbstractAnimation::Stopped; }));
    EXPECT_TRUE(scene.tip->isVisible());
}

TEST(ToolTip, ShownInFullItIsDrawnWithoutItsFadeEffect)
{
    TooltipScene scene(40, ToolTip::AlignedLeft);
    QGraphicsEffect* effect = scene.tip->graphicsEffect();
    ASSERT_NE(effect, nullptr);
    // The effect is on while the tip fades in; once every animation child of the tip has stopped,
    // it is expected to be switched off.
    EXPECT_TRUE(effect->isEnabled()) << "fading in";
    // True only when every QAbstractAnimation child of the tip has stopped.
    const auto allStopped = [&] {
        for (QAbstractAnimation* animation : scene.tip->findChildren<QAbstractAnimation*>())
            if (animation->state() != QAbstractAnimation::Stopped) return false;
        return true;
    };
    ASSERT_TRUE(ShellTest::settle(allStopped));
    EXPECT_FALSE(effect->isEnabled());
}

} // namespace
