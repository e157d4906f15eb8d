// A fade of a QGraphicsOpacityEffect's "opacity" (easing InOutQuad) that puts
// the effect on a widget and keeps nested effects from acting at once: the
// effect is on only while a fade runs, and starting a fade switches off the
// effects of the widget's descendants, unless an ancestor already fades (then
// this effect stays off).
#pragma once

#include <QPropertyAnimation>
#include <QVariant>

class QGraphicsEffect;
class QGraphicsOpacityEffect;
class QWidget;

namespace Primitives {

class OpacityAnimation : public QPropertyAnimation {
public:
    // The effect becomes the animation's parent; it is installed on the widget
    // when the widget does not have it yet.
    OpacityAnimation(QGraphicsOpacityEffect* effect, QWidget* widget, const QVariant& start, const QVariant& end,
                     int durationMs, bool disableWhenStopped);

protected:
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    bool ancestorFades() const;

    QGraphicsEffect* effect;
    QWidget* widget;
    bool disableWhenStopped;
};

} // namespace Primitives
