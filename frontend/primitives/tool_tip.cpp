/*
 * A tooltip label that fades and slides into place below an anchor, and hides by running both
 * animations backward. showToolTip makes it a child of the anchor's window, places it by
 * globalPosition and sets the slide to run from the offset spot to that place. hideToolTip and
 * hideEvent clear shown and reverse the animations. The slide's finished handler reads shown and
 * hides the widget only when it is false, so a shown tooltip stays up.
 */
#include "frontend/primitives/tool_tip.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/opacity_animation.h"
#include "frontend/primitives/text_utils.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace Primitives {

namespace {

constexpr int horizontalPadding = 22;
constexpr int verticalPadding = 6;
constexpr int toolTipHeight = 26;
constexpr int gapBelowAnchor = 6;
constexpr int radius = 6;

} // namespace

ToolTip::ToolTip(const QString& text, QWidget* anchor_, int durationMs, int placement)
    : QWidget(nullptr)
    , placement_(placement)
    , anchor(anchor_)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    const int h = HelmParams::scaled(horizontalPadding);
    const int v = HelmParams::scaled(verticalPadding);
    layout->setContentsMargins(h, v, h, v);

    Label* label = LabelBuilder().text(text).colorId(1).pixelSize(HelmParams::scaled(12)).build();
    layout->addWidget(label);
    // The width fits the text plus both side paddings; the height is a fixed 26 pixels scaled,
    // whatever the text.
    setFixedSize(textSize(text, label->font()).width() + 2 * h, HelmParams::scaled(toolTipHeight));

    setWindowFlags(Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, HelmParams::instance().color(0));
    setPalette(colours);

    fade = new OpacityAnimation(new QGraphicsOpacityEffect(this), this, 0.0, 1.0, durationMs, true);
    slide = new QPropertyAnimation(this, "geometry", this);
    slide->setDuration(durationMs);
    connect(slide, &QAbstractAnimation::finished, this, [this] {
        if (!shown) {
            hide();
        }
    });
}

bool ToolTip::isShown() const
{
    return shown;
}

int ToolTip::placement() const
{
    return placement_;
}

QPropertyAnimation* ToolTip::slideAnimation() const
{
    return slide;
}

QPoint ToolTip::globalPosition(QWidget* window) const
{
    const QPoint bottomLeft = anchor->mapToGlobal(QPoint(0, anchor->height() - 1));
    const int tooltipWidth = width();
    const int windowWidth = window->width();
    const int left = bottomLeft.x();
    // Example: an anchor at global x 100 that is 80 wide, with a tooltip 120 wide, gives left 100,
    // centred 100 + 40 - 60 = 80 and right 100 + 79 - 120 = 59.
    const int centred = left + anchor->width() / 2 - tooltipWidth / 2;
    const int right = anchor->mapToGlobal(QPoint(anchor->width() - 1, 0)).x() - tooltipWidth;
    auto inWindow = [window](int globalX) { return window->mapFromGlobal(QPoint(globalX, 0)).x(); };

    int x = left;
    switch (placement_) {
    case AlignedLeft:
        if (inWindow(left) + tooltipWidth > windowWidth) {
            // When left alignment would overflow the window's right edge, the tooltip is centred
            // instead. It is right-aligned when even the centred left edge lies past that edge.
            x = inWindow(centred) > windowWidth ? right : centred;
        }
        break;
    case Centred:
        x = inWindow(centred) > windowWidth ? right : centred;
        break;
    case AlignedRight:
        x = right;
        break;
    default:
        break;
    }
    return {x, bottomLeft.y() + HelmParams::scaled(gapBelowAnchor)};
}

void ToolTip::showToolTip(int slideOffset)
{
    QWidget* window = anchor->window();
    if (parentWidget() != window) {
        // Reparenting resets the window flags and hides the widget, so the frameless flag is
        // passed again and show() follows below.
        setParent(window, Qt::FramelessWindowHint);
    }
    shown = true;

    move(window->mapFromGlobal(globalPosition(window)));
    show();
    raise();

    slide->setStartValue(geometry().translated(0, slideOffset));
    slide->setEndValue(geometry());
    runAnimations(QAbstractAnimation::Forward);
}

void ToolTip::hideToolTip()
{
    shown = false;
    // The widget is shown first so the fade-out can be seen; the slide's finished handler hides it
    // at the end.
    show();
    runAnimations(QAbstractAnimation::Backward);
}

void ToolTip::runAnimations(int direction)
{
    const auto way = static_cast<QAbstractAnimation::Direction>(direction);
    fade->setDirection(way);
    slide->setDirection(way);
    // Only the slide's state is checked: fade and slide are started together with one duration, so
    // the slide's state stands for both.
    if (slide->state() != QAbstractAnimation::Running) {
        fade->start();
        slide->start();
    }
}

void ToolTip::hideEvent(QHideEvent* event)
{
    // Hidden with its window: run the fade back so the next show starts clean
    // (showing it again from inside its own hide would fight that hide).
    if (shown) {
        shown = false;
        runAnimations(QAbstractAnimation::Backward);
    }
    QWidget::hideEvent(event);
}

void ToolTip::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    drawRoundedFrame(painter, size(), this, radius);
}

} // namespace Primitives
