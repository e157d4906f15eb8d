// Holds a widget's running animations at half their length, so a test can
// look at the in-between state however busy the machine is.
#pragma once

#include <QAbstractAnimation>
#include <QObject>
#include <QVector>

namespace AnimationPause {

// Pauses every running animation below `owner` at half its duration and
// returns them; resume() lets them run on.
inline QVector<QAbstractAnimation*> holdHalfway(QObject& owner)
{
    QVector<QAbstractAnimation*> held;
    for (QAbstractAnimation* animation : owner.findChildren<QAbstractAnimation*>()) {
        if (animation->state() != QAbstractAnimation::Running) continue;
        animation->pause();
        animation->setCurrentTime(animation->duration() / 2);
        held.push_back(animation);
    }
    return held;
}

// Lets the held animations run on; one the widget has started again itself
// runs already.
inline void resume(const QVector<QAbstractAnimation*>& held)
{
    for (QAbstractAnimation* animation : held)
        if (animation->state() == QAbstractAnimation::Paused) animation->resume();
}

} // namespace AnimationPause
