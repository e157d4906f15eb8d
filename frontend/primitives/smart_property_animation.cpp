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
    if (values.find(state) == values.end()) {
        if (values.find(0) == values.end()) {
            return;
        }
        state = 0;
    }
    currentState = state;
    if (this->state() == QAbstractAnimation::Running) {
        stop();
    }
    setStartValue(targetObject()->property(propertyName().constData()));
    setEndValue(values.at(state));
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
