/*
 * Runs a set of SmartPropertyAnimations as one. setState records the wanted state and passes it to
 * every member only while none is running, unless forced. Each member's finish re-applies the
 * recorded state, so a change asked for during a run, such as hover during a check, starts once
 * the last running member ends.
 */
#include "frontend/primitives/smart_property_animation_group.h"

#include <algorithm>

namespace Primitives {

SmartPropertyAnimationGroup::SmartPropertyAnimationGroup(QObject* parent)
    : QObject(parent)
{
}

SmartPropertyAnimation* SmartPropertyAnimationGroup::createAnimation(QObject* target, const char* propertyName,
                                                                     int durationMs,
                                                                     const SmartPropertyAnimation::StateValues& values)
{
    auto* animation = new SmartPropertyAnimation(target, propertyName, durationMs, values);
    addAnimation(animation);
    return animation;
}

void SmartPropertyAnimationGroup::addAnimation(SmartPropertyAnimation* animation)
{
    animations.append(animation);
    connect(animation, &QAbstractAnimation::finished, this, &SmartPropertyAnimationGroup::onAnimationFinished);
    // Forwarded for each member, so listeners hear it once per member that finishes.
    connect(animation, &QAbstractAnimation::finished, this, &SmartPropertyAnimationGroup::animFinished);
    // A member dies with its target, which may go before the group.
    connect(animation, &QObject::destroyed, this, [this, animation] { animations.removeAll(animation); });
}

void SmartPropertyAnimationGroup::setState(int state, bool force)
{
    // Recorded even when the call is skipped, so onAnimationFinished picks it up later.
    state_ = state;
    if (!force && !isIdle()) {
        return;
    }
    for (SmartPropertyAnimation* animation : animations) {
        animation->animateToState(static_cast<short>(state));
    }
}

void SmartPropertyAnimationGroup::setStateImmediately(int state)
{
    state_ = state;
    for (SmartPropertyAnimation* animation : animations) {
        animation->setStateImmediately(static_cast<short>(state));
    }
}

int SmartPropertyAnimationGroup::state() const
{
    return state_;
}

bool SmartPropertyAnimationGroup::isIdle() const
{
    // An empty group counts as idle.
    return std::none_of(animations.begin(), animations.end(), [](const SmartPropertyAnimation* animation) {
        return animation->state() == QAbstractAnimation::Running;
    });
}

void SmartPropertyAnimationGroup::onAnimationFinished()
{
    // Members already heading for state_ ignore it, so only a newer state starts new runs.
    setState(state_, false);
}

} // namespace Primitives
