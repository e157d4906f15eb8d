/*
 * Maps the button's flags to a state number and passes every change of it to a
 * SmartPropertyAnimationGroup, which drives the registered property animations. Changes arrive
 * through toggled() and through the mouse, hover and enable events caught in event(); the group's
 * animFinished is re-emitted as the button's own signal.
 */
#include "frontend/primitives/animated_button.h"

#include <QEvent>

namespace Primitives {

namespace {

bool isCheckedState(int state)
{
    // state() returns 4 for a pressed checked button, so that state counts as unchecked here;
    // negative states never count as checked.
    return state >= 0 && (state & 1) != 0;
}

} // namespace

AnimatedButton::AnimatedButton(QWidget* parent)
    : AbstractButton(parent)
    , group(new SmartPropertyAnimationGroup(this))
{
    connect(this, &QAbstractButton::toggled, this, &AnimatedButton::onStateChanged);
    connect(group, &SmartPropertyAnimationGroup::animFinished, this, &AnimatedButton::animFinished);
}

int AnimatedButton::state() const
{
    if (!isEnabled()) {
        return 8;
    }
    if (isDown()) {
        return 4;
    }
    if (underMouse()) {
        return 2;
    }
    if (isChecked()) {
        return 1;
    }
    return 0;
}

SmartPropertyAnimation* AnimatedButton::addAnimation(const char* propertyName, int durationMs,
                                                     const SmartPropertyAnimation::StateValues& values)
{
    return group->createAnimation(this, propertyName, durationMs, values);
}

void AnimatedButton::addAnimation(SmartPropertyAnimation* animation)
{
    group->addAnimation(animation);
}

void AnimatedButton::applyStateImmediately()
{
    group->setStateImmediately(state());
}

SmartPropertyAnimationGroup* AnimatedButton::animationGroup() const
{
    return group;
}

void AnimatedButton::onStateChanged()
{
    const int now = state();
    // The second argument is true only on a move from an even state to an odd one, for example 0
    // to 1 after a toggle.
    group->setState(now, isCheckedState(now) && !isCheckedState(group->state()));
}

bool AnimatedButton::event(QEvent* event)
{
    // QWidget's handling, not QAbstractButton's: a disabled button still sees
    // its mouse events and mnemonics never click it.
    const bool handled = QWidget::event(event);
    // The state is re-read after the base handling, so isDown() and underMouse() already reflect
    // this event.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::EnabledChange:
        onStateChanged();
        break;
    default:
        break;
    }
    return handled;
}

} // namespace Primitives
