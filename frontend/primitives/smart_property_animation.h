// A property animation that knows one target value per visual state (0 normal,
// 1 checked, 2 hovered, 4 pressed, 8 disabled, or a widget's own states). A
// state without a value uses state 0's. No easing: it runs linearly.
#pragma once

#include <QPropertyAnimation>
#include <QVariant>

#include <unordered_map>

namespace Primitives {

class SmartPropertyAnimation : public QPropertyAnimation {
public:
    using StateValues = std::unordered_map<short, QVariant>;

    // The target becomes the parent: the animation dies with it.
    SmartPropertyAnimation(QObject* target, const char* propertyName, int durationMs, const StateValues& values);

    // Animates from the property's present value to the state's value. Asking
    // for the state it already heads for does nothing (a run goes on); with no
    // value for the state nor for state 0 the property is left alone.
    void animateToState(short state);
    // Stops and writes the state's value (or state 0's) at once. The state
    // it heads for stays as it was.
    void setStateImmediately(short state);

private:
    const QVariant* valueFor(short state) const;

    StateValues values;
    short currentState = -1;
};

} // namespace Primitives
