/*
 * Spins two SVG arcs in a graphics view. A QPropertyAnimation drives the angle property from 0 to
 * 360 repeatedly, and each write to setAngle turns the outer item by the change and the inner item
 * by its opposite. Because only setAngle turns the items, the outer item's rotation grows by
 * exactly the sum of the changes and the inner item's by its negative.
 */
#include "frontend/primitives/circular_waiting.h"

#include "frontend/primitives/helm_params.h"

#include <QGraphicsScene>
#include <QGraphicsSvgItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QPropertyAnimation>

namespace Primitives {

namespace {

// Turns the item by `degrees` about the centre of its own picture.
void turn(QGraphicsSvgItem* item, int degrees)
{
    // The origin is set before each turn so that the item spins in place about its own centre.
    item->setTransformOriginPoint(item->boundingRect().center());
    item->setRotation(item->rotation() + degrees);
}

} // namespace

CircularWaiting::CircularWaiting(QWidget* parent)
    : QWidget(parent)
    , rotation(new QPropertyAnimation(this, "angle", this))
    , outer(new QGraphicsSvgItem(":images/loading_outer"))
    , inner(new QGraphicsSvgItem(":images/loading_inner"))
    , view(new QGraphicsView())
{
    const int side = HelmParams::scaled(48);
    setFixedSize(side + 2, side);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 0);
    layout->setSpacing(0);

    auto* scene = new QGraphicsScene(this);
    scene->setSceneRect(0, 0, side, side);
    view->setScene(scene);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setFixedSize(size());
    view->setBackgroundBrush(HelmParams::instance().color(0));
    layout->addWidget(view);

    for (QGraphicsSvgItem* item : {outer, inner}) {
        item->setScale(HelmParams::scale());
        scene->addItem(item);
    }
    inner->setPos(HelmParams::scaled(12), HelmParams::scaled(12));
}

void CircularWaiting::start()
{
    rotation->stop();
    // Stopping first lets a second start() restart from 0; a running QPropertyAnimation ignores
    // start().
    rotation->setStartValue(0);
    rotation->setEndValue(360);
    rotation->setDuration(1200);
    rotation->setLoopCount(-1);
    rotation->start();
}

void CircularWaiting::stop()
{
    rotation->stop();
}

bool CircularWaiting::isSpinning() const
{
    return rotation->state() == QAbstractAnimation::Running;
}

int CircularWaiting::angle() const
{
    return angle_;
}

void CircularWaiting::setAngle(int angle)
{
    previousAngle = angle_;
    angle_ = angle;
    // Turned at each write, not at the next paint: writes that come faster
    // than paints (or while hidden) still add up to the right angle.
    const int delta = angle_ - previousAngle;
    // At the wrap from 350 to 10 degrees the delta is -340, which turns the outer arc by the same
    // visible amount as +20.
    turn(outer, delta);
    turn(inner, -delta);
    update();
}

void CircularWaiting::setBackground(const QColor& colour)
{
    view->setBackgroundBrush(colour);
}

} // namespace Primitives
