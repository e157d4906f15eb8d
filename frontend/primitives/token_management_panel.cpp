/*
 * A panel that slides horizontally over its parent while fading. The Show set moves it from just
 * left of the parent into place and fades it from 0 to 1; the Hide set does the reverse. The slide
 * ends are worked out from the parent's size at construction and on every resize. While any of its
 * animations runs, the panel ignores the mouse and sends no signals.
 */
#include "frontend/primitives/token_management_panel.h"

#include "frontend/primitives/opacity_animation.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace Primitives {

namespace {

constexpr int durationMs = 400;

QPropertyAnimation* makeSlide(QWidget* panel)
{
    auto* slide = new QPropertyAnimation(panel, "geometry", panel);
    slide->setDuration(durationMs);
    slide->setEasingCurve(QEasingCurve::Linear);
    return slide;
}

} // namespace

TokenManagementPanel::TokenManagementPanel(QWidget* parent)
    : AnimatedWidget(parent)
    , hideSlide_(makeSlide(this))
    , showSlide_(makeSlide(this))
{
    // Without a parent the slides get no ends here; they get them on the first resize that finds a
    // parent.
    updateSlides();
    addAnimation(Show, showSlide_);
    addAnimation(Hide, hideSlide_);

    auto* effect = new QGraphicsOpacityEffect(this);
    addAnimation(Show, new OpacityAnimation(effect, this, 0.0, 1.0, durationMs, true));
    addAnimation(Hide, new OpacityAnimation(effect, this, 1.0, 0.0, durationMs, true));
}

QPropertyAnimation* TokenManagementPanel::showSlide() const
{
    return showSlide_;
}

QPropertyAnimation* TokenManagementPanel::hideSlide() const
{
    return hideSlide_;
}

void TokenManagementPanel::updateSlides()
{
    const QWidget* parent = parentWidget();
    if (parent == nullptr) {
        return;
    }
    const QRect inPlace(0, 0, parent->width(), parent->height());
    // For an 800×600 parent, hide runs from (0, 0, 800, 600) to (-800, 0, 800, 600).
    const QRect offScreen(-parent->width(), 0, parent->width(), parent->height());
    hideSlide_->setStartValue(inPlace);
    hideSlide_->setEndValue(offScreen);
    showSlide_->setStartValue(offScreen);
    showSlide_->setEndValue(inPlace);
}

void TokenManagementPanel::resizeEvent(QResizeEvent* event)
{
    updateSlides();
    AnimatedWidget::resizeEvent(event);
}

void TokenManagementPanel::onAnimationStateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State)
{
    if (newState == QAbstractAnimation::Running) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        blockSignals(true);
    } else if (newState == QAbstractAnimation::Stopped) {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        blockSignals(false);
    }
}

} // namespace Primitives
