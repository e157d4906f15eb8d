// A button that shows its visual state by animating properties towards values
// fixed per state. The base states, tested in this order: 8 disabled,
// 4 pressed, 2 hovered, 1 checked, 0 normal; subclasses give their own through
// state(). Checked states are the odd ones: turning checked interrupts running
// animations, any other change waits until they have finished.
#pragma once

#include "frontend/primitives/abstract_button.h"
#include "frontend/primitives/smart_property_animation_group.h"

namespace Primitives {

class AnimatedButton : public AbstractButton {
    Q_OBJECT
public:
    explicit AnimatedButton(QWidget* parent = nullptr);

    // The visual state now.
    virtual int state() const;

    // Animates one of this button's own properties by state (every caller
    // passes 200 ms).
    SmartPropertyAnimation* addAnimation(const char* propertyName, int durationMs,
                                         const SmartPropertyAnimation::StateValues& values);
    // Adds a ready animation of another object (an opacity effect, say).
    void addAnimation(SmartPropertyAnimation* animation);
    // Every animation takes the current state's value at once; constructors
    // call it after registering their animations.
    void applyStateImmediately();

signals:
    // One of the button's animations finished (once per animation that ran).
    void animFinished();

protected:
    bool event(QEvent* event) override;
    SmartPropertyAnimationGroup* animationGroup() const;

protected slots:
    // Re-reads state() and heads the animations for it.
    void onStateChanged();

private:
    SmartPropertyAnimationGroup* group;
};

} // namespace Primitives
