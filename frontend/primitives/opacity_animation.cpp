/*
 * Animates the opacity property of a QGraphicsOpacityEffect that it installs on a widget. The
 * effect is switched on only when a run starts and no ancestor has an enabled effect. updateState
 * does this switching on each state change before passing the change on to QPropertyAnimation, and
 * ancestorFades walks the parent chain to decide.
 */
#include "frontend/primitives/opacity_animation.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace Primitives {

OpacityAnimation::OpacityAnimation(QGraphicsOpacityEffect* effect_, QWidget* widget_, const QVariant& start,
                                   const QVariant& end, int durationMs, bool disableWhenStopped_)
    : QPropertyAnimation(effect_, "opacity", effect_)
    , effect(effect_)
    , widget(widget_)
    , disableWhenStopped(disableWhenStopped_)
{
    if (widget->graphicsEffect() != effect) {
        widget->setGraphicsEffect(effect);
    }
    // Off until a run starts, so the widget paints without the effect until then.
    effect->setEnabled(false);
    setStartValue(start);
    setEndValue(end);
    setEasingCurve(QEasingCurve::InOutQuad);
    setDuration(durationMs);
}

bool OpacityAnimation::ancestorFades() const
{
    // An enabled effect of any kind on any ancestor counts, not only an opacity effect.
    for (const QWidget* ancestor = widget->parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        const QGraphicsEffect* theirs = ancestor->graphicsEffect();
        if (theirs != nullptr && theirs->isEnabled()) {
            return true;
        }
    }
    return false;
}

void OpacityAnimation::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    if (newState == QAbstractAnimation::Running && !effect->isEnabled()) {
        if (!ancestorFades()) {
            // findChildren searches recursively, so the effects of all descendants are switched
            // off, not only those of direct children.
            for (QWidget* descendant : widget->findChildren<QWidget*>()) {
                if (QGraphicsEffect* theirs = descendant->graphicsEffect()) {
                    theirs->setEnabled(false);
                }
            }
            effect->setEnabled(true);
        }
    } else if (newState == QAbstractAnimation::Stopped && disableWhenStopped) {
        effect->setEnabled(false);
    }
    QPropertyAnimation::updateState(newState, oldState);
}

} // namespace Primitives
