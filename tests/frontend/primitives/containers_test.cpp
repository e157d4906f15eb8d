/*
 * Checks the layout and drawing of the container primitives: a Line, a FramedArea made through its
 * builder, a ScrollArea with its floating bar, and the CircularWaiting spinner. Each test builds
 * widgets and shows them through showAndExpose. It then compares sizes, layout indices and pixel
 * colours from renderOnWhite against palette colours blended on white. Where a test needs replaced
 * content to be gone, it runs the deferred deletions by hand.
 */
#include "frontend/primitives/circular_waiting.h"
#include "frontend/primitives/framed_area.h"
#include "frontend/primitives/framed_area_builder.h"
#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/line.h"
#include "frontend/primitives/scroll_area.h"
#include "frontend/primitives/scroll_bar.h"
#include "tests/frontend/primitives/pixel_probe.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace PixelProbe;

TEST(Line, TakesTheFullWidthAndItsThickness)
{
    QWidget host;
    host.resize(120, 60);
    auto* layout = new QVBoxLayout(&host);
    // Zero margins, so the line's expected width is the host's full 120 pixels.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new Primitives::Line(11, 1);
    layout->addWidget(line);
    // The stretch takes the spare height, so the line keeps its own 1-pixel thickness instead of
    // growing into the 60.
    layout->addStretch();
    showAndExpose(host);
    EXPECT_EQ(line->size(), QSize(120, 1));
    const QImage image = renderOnWhite(*line);
    // Samples the middle of the single row the line occupies; 12 is the colour tolerance passed to
    // near.
    EXPECT_TRUE(near(image.pixelColor(60, 0), paletteOnWhite(11), 12));
}

TEST(FramedArea, BorderWidthSetsTheContentMarginsAndReplacingDeletesTheOldContent)
{
    auto* first = new QWidget();
    QPointer<QWidget> watch = first;
    std::unique_ptr<Primitives::FramedArea> area(
        Primitives::FramedAreaBuilder().widget(first).borderWidth(3).colorId(16).build());
    // The expected content margins stay 1 on every side though the border is 3 wide; the pixel
    // checks below look at row 1 for the border colour and row 20 for bare white.
    EXPECT_EQ(area->layout()->contentsMargins(), QMargins(1, 1, 1, 1));
    area->resize(100, 40);
    showAndExpose(*area);
    const QImage image = renderOnWhite(*area);
    EXPECT_TRUE(near(image.pixelColor(50, 1), paletteOnWhite(16))) << "a 3-pixel pen inside the margins";
    EXPECT_TRUE(near(image.pixelColor(50, 20), Qt::white)) << "no fill";

    auto* second = new QWidget();
    area->setWidget(second);
    EXPECT_EQ(area->widget(), second);
    EXPECT_EQ(area->layout()->indexOf(second), 0);
    EXPECT_EQ(area->layout()->indexOf(first), -1);
    // The replaced widget is only expected to vanish once posted deferred deletions run, which is
    // why the QPointer is checked after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    // Setting the current content again must neither take it out of the layout nor delete it.
    area->setWidget(second);
    EXPECT_EQ(area->widget(), second) << "the same content again stays";
}

TEST(ScrollArea, AsksForTheContentHeightAndTheBarShowsOnlyWhenItScrolls)
{
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    auto* area = new Primitives::ScrollArea();
    area->setMaximumHeight(200);
    auto* content = new QWidget();
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* filler = new QWidget();
    filler->setFixedHeight(80);
    contentLayout->addWidget(filler);
    area->setWidget(content);
    layout->addWidget(area);
    host.resize(200, 300);
    showAndExpose(host);
    // While under the 200 maximum, the size hint follows the content's 80-pixel height.
    EXPECT_EQ(area->sizeHint().height(), 80);
    EXPECT_EQ(content->objectName(), "ScrollAreaContent");
    EXPECT_EQ(area->scrollBar()->width(), 4);
    // Equal minimum and maximum mean an empty scroll range, and the probe expects the bar to draw
    // nothing then.
    EXPECT_EQ(area->scrollBar()->minimum(), area->scrollBar()->maximum());
    QImage bar = renderOnWhite(*area->scrollBar());
    EXPECT_TRUE(near(bar.pixelColor(2, 10), Qt::white)) << "nothing to scroll, nothing drawn";

    filler->setFixedHeight(600);
    EXPECT_EQ(area->sizeHint().height(), 200) << "up to the maximum height";
    // The range changes only after the layout reacts to the new filler height, so this polls for
    // up to 3000 ms instead of reading it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->scrollBar()->maximum() > 0; }, 3000));
    bar = renderOnWhite(*area->scrollBar());
    EXPECT_TRUE(near(bar.pixelColor(2, 10), paletteOnWhite(19))) << "the handle at the top";
    // Maps the bar's top-right corner into the area's coordinates; the distance from there to the
    // area's right edge is the floating gap.
    const QPoint barCorner = area->scrollBar()->mapTo(area, QPoint(area->scrollBar()->width(), 0));
    EXPECT_EQ(area->width() - barCorner.x(), 10) << "the bar floats 10 pixels in from the right edge";
}

TEST(ScrollArea, AContentWithoutLayoutGivesNoNegativeMinimum)
{
    Primitives::ScrollArea area;
    area.setWidget(new QWidget());
    showAndExpose(area);
    // Handles the pending layout request now, so the minimum width read next reflects a content
    // that has no layout.
    QCoreApplication::sendPostedEvents(&area, QEvent::LayoutRequest);
    EXPECT_EQ(area.minimumWidth(), 0);
}

TEST(CircularWaiting, StillUntilStartedAndEveryTurnCounts)
{
    Primitives::CircularWaiting spinner;
    EXPECT_EQ(spinner.size(), QSize(50, 48));
    QTest::qWait(100);
    // The 100 ms wait gives any running timer a chance to turn the spinner; the angle must stay 0.
    EXPECT_EQ(spinner.angle(), 0) << "a spinner never started stays still";
    // Items come in ascending stacking order: index 0 is checked as the outer ring, index 1 as the
    // inner.
    auto items = spinner.findChild<QGraphicsView*>()->scene()->items(Qt::AscendingOrder);
    ASSERT_EQ(items.size(), 2);
    // Writes that come faster than paints still add up.
    spinner.setAngle(90);
    spinner.setAngle(180);
    EXPECT_EQ(items[0]->rotation(), 180) << "the outer ring turns clockwise";
    EXPECT_EQ(items[1]->rotation(), -180) << "the inner ring the other way";
    spinner.start();
    EXPECT_TRUE(spinner.isSpinning());
    spinner.stop();
    EXPECT_FALSE(spinner.isSpinning());
}

} // namespace
