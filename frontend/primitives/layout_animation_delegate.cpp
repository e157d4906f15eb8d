/*
 * Keeps one child widget shown and swaps it for another by running the children's show and hide
 * animations in one parallel group. switchTo chooses between starting, reversing, continuing or
 * queueing a swap. startTransition borrows the animations into the group, and onTransitionFinished
 * settles which child stays visible and replays the queued request. Borrowed animations go back to
 * their owners before each new swap and on destruction, so the group holds only those of the
 * latest swap.
 */
#include "frontend/primitives/layout_animation_delegate.h"

#include "frontend/primitives/animated_widget.h"

#include <QChildEvent>
#include <QLayout>

namespace Primitives {

LayoutAnimationDelegate::LayoutAnimationDelegate(QLayout* layout, QWidget* initial)
    : QWidget(layout->parentWidget())
    , swapGroup(new QParallelAnimationGroup(this))
{
    if (initial != nullptr) {
        current = initial;
        initial->setParent(this);
        initial->show();
    }
}

LayoutAnimationDelegate::~LayoutAnimationDelegate()
{
    // The animations belong to the children: hand them back before they go.
    swapGroup->stop();
    releaseAnimations();
}

void LayoutAnimationDelegate::lend(QAbstractAnimation* animation)
{
    // Adding an animation to the group makes the group its parent, so the former parent is
    // recorded here to be restored in releaseAnimations.
    lent.append(Lent{animation, animation->parent()});
    swapGroup->addAnimation(animation);
}

void LayoutAnimationDelegate::releaseAnimations()
{
    for (const Lent& loan : lent) {
        // QPointer reads null once an animation has been deleted, so deleted ones are skipped.
        if (loan.animation != nullptr) {
            swapGroup->removeAnimation(loan.animation);
            loan.animation->setParent(loan.owner);
        }
    }
    lent.clear();
}

void LayoutAnimationDelegate::switchTo(QWidget* target)
{
    if (swapGroup->state() == QAbstractAnimation::Running) {
        if (target == incoming) {
            pending = nullptr;
            direction = Forward;
            swapGroup->setDirection(QAbstractAnimation::Forward);
        } else if (target == current) {
            pending = nullptr;
            direction = Backward;
            swapGroup->setDirection(QAbstractAnimation::Backward);
        } else {
            pending = target;
        }
        return;
    }
    if (target != current) {
        incoming = target;
        startTransition();
    }
}

void LayoutAnimationDelegate::startTransition()
{
    releaseAnimations();
    if (incoming == nullptr) {
        return;
    }
    incoming->setParent(this);
    incoming->resize(size());
    incoming->show();
    if (auto* animated = dynamic_cast<AnimatedWidget*>(incoming.data())) {
        lend(animated->animation(AnimatedWidget::Show));
    }
    if (auto* animated = dynamic_cast<AnimatedWidget*>(current.data())) {
        lend(animated->animation(AnimatedWidget::Hide));
    }
    // UniqueConnection keeps repeated swaps from stacking connections, which would run
    // onTransitionFinished more than once per swap.
    connect(swapGroup, &QAbstractAnimation::finished, this, &LayoutAnimationDelegate::onTransitionFinished,
            Qt::UniqueConnection);
    // Also turns round animations a reversed swap left running backward.
    direction = Forward;
    swapGroup->setDirection(QAbstractAnimation::Forward);
    swapGroup->start();
}

void LayoutAnimationDelegate::onTransitionFinished()
{
    if (direction == Forward) {
        if (current != nullptr) {
            current->hide();
        }
        current = incoming;
    } else if (incoming != nullptr) {
        incoming->hide();
    }
    incoming = nullptr;
    QWidget* next = pending;
    pending = nullptr;
    // The group has stopped by now, so switchTo starts a fresh swap unless the pending widget is
    // already current.
    if (next != nullptr) {
        switchTo(next);
    }
}

void LayoutAnimationDelegate::resizeEvent(QResizeEvent* event)
{
    for (QObject* child : children()) {
        if (child->isWidgetType()) {
            static_cast<QWidget*>(child)->resize(size());
        }
    }
    QWidget::resizeEvent(event);
}

void LayoutAnimationDelegate::childEvent(QChildEvent* event)
{
    if (event->added() && event->child()->isWidgetType()) {
        static_cast<QWidget*>(event->child())->resize(size());
    }
    QWidget::childEvent(event);
}

} // namespace Primitives
