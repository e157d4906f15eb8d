#include "frontend/primitives/animated_widget.h"

namespace Primitives {

AnimatedWidget::AnimatedWidget(QWidget* parent)
    : QWidget(parent)
    , defaultGroup(new QParallelAnimationGroup(this))
{
}

AnimatedWidget::~AnimatedWidget()
{
    // A kind group may have been lent to another group and handed back
    // without a parent, so each is deleted here explicitly.
    for (QParallelAnimationGroup* group : groups) {
        group->disconnect(this);
        group->clear();
        delete group;
    }
}

QParallelAnimationGroup* AnimatedWidget::animation(int kind)
{
    QParallelAnimationGroup* group = groups.value(kind);
    return group != nullptr ? group : defaultGroup;
}

void AnimatedWidget::addAnimation(int kind, QAbstractAnimation* animation)
{
    QParallelAnimationGroup* group = groups.value(kind);
    if (group == nullptr) {
        group = new QParallelAnimationGroup(this);
        groups.insert(kind, group);
        connect(group, &QAbstractAnimation::stateChanged, this,
                [this](QAbstractAnimation::State newState, QAbstractAnimation::State oldState) {
                    onAnimationStateChanged(newState, oldState);
                });
    }
    group->addAnimation(animation);
}

void AnimatedWidget::onAnimationStateChanged(QAbstractAnimation::State, QAbstractAnimation::State)
{
}

} // namespace Primitives
