// The container of the token list and the side menu: it slides in from the
// left and fades in when shown (kind 17), slides out to the left and fades out
// when hidden (kind 19). While either runs it takes no mouse input and sends
// no signals.
#pragma once

#include "frontend/primitives/animated_widget.h"

class QPropertyAnimation;

namespace Primitives {

class TokenManagementPanel : public AnimatedWidget {
public:
    explicit TokenManagementPanel(QWidget* parent = nullptr);

    QPropertyAnimation* showSlide() const;
    QPropertyAnimation* hideSlide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void onAnimationStateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    // In place over the parent, or just left of it.
    void updateSlides();

    QPropertyAnimation* hideSlide_;
    QPropertyAnimation* showSlide_;
};

} // namespace Primitives
