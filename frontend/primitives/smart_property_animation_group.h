// Drives all state animations of one widget to the same state. A state asked
// for while members still run waits: the runs reach their end values first,
// then the latest state is applied.
#pragma once

#include "frontend/primitives/smart_property_animation.h"

#include <QList>
#include <QObject>

namespace Primitives {

class SmartPropertyAnimationGroup : public QObject {
    Q_OBJECT
public:
    explicit SmartPropertyAnimationGroup(QObject* parent);

    // Makes an animation of the target's property (owned by the target) and
    // adds it.
    SmartPropertyAnimation* createAnimation(QObject* target, const char* propertyName, int durationMs,
                                            const SmartPropertyAnimation::StateValues& values);
    // Adds an animation; the group does not own it.
    void addAnimation(SmartPropertyAnimation* animation);

    // Remembers the state; unless forced, waits while a member runs,
    // otherwise animates every member to it.
    void setState(int state, bool force);
    // Every member takes the state's value at once.
    void setStateImmediately(int state);
    int state() const;
    // No member is running.
    bool isIdle() const;

signals:
    // One member animation finished (once per member that ran).
    void animFinished();

private slots:
    void onAnimationFinished();

private:
    QList<SmartPropertyAnimation*> animations;
    int state_ = -1;
};

} // namespace Primitives
