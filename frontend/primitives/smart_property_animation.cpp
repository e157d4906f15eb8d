#include "frontend/primitives/smart_property_animation.h"

namespace Primitives {

SmartPropertyAnimation::SmartPropertyAnimation(QObject* target, const char* propertyName, int durationMs,
                                               const StateValues& values_)
    : QPropertyAnimation(target, propertyName, target)
    , values(values_)
{
    setDuration(durationMs);
}

const QVariant* SmartPropertyAnimation::valueFor(short state) const
{
    auto found = values.find(state);
    if (found == values.end()) {
        found = values.find(0);
    }
    return found == values.end() ? nullptr : &found->second;
}

void SmartPropertyAnimation::animateToState(short state)
{
    if (state == currentState) {
        return;
    }
    const QVariant* value = valueFor(state);
    if (value == nullptr) {
        return;
    }
    // The state asked for is remembered, not the one whose value it borrows:
    // asking again for a state without a value of its own must not restart
    // the run (the group asks again each time a member finishes).
    currentState = state;
    if (this->state() == QAbstractAnimation::Running) {
        stop();
    }
    setStartValue(targetObject()->property(propertyName().constData()));
    setEndValue(*value);
    start(QAbstractAnimation::KeepWhenStopped);
}

void SmartPropertyAnimation::setStateImmediately(short state)
{
    stop();
    if (const QVariant* value = valueFor(state)) {
        targetObject()->setProperty(propertyName().constData(), *value);
    }
}

} // namespace Primitives
