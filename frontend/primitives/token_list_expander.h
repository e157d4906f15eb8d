// The round-cornered button at the foot of the token list that switches every
// tile between the compact and the extended look: its arrow turns over and the
// text "Reduce" fades in while it widens.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>
#include <QFont>
#include <QPixmap>

namespace Primitives {

class TokenListExpander : public AnimatedButton {
    Q_OBJECT
    Q_PROPERTY(double signAngle READ signAngle WRITE setSignAngle)
    Q_PROPERTY(QColor background READ background WRITE setBackground)
    Q_PROPERTY(int textOpacity READ textOpacity WRITE setTextOpacity)
    Q_PROPERTY(int width READ width WRITE setWidth)
public:
    explicit TokenListExpander(QWidget* parent = nullptr);

    bool isExpanded() const;

    // 4 pressed, 2 hovered, 0 otherwise.
    int state() const override;

    double signAngle() const;
    void setSignAngle(double degrees);
    QColor background() const;
    void setBackground(const QColor& colour);
    int textOpacity() const;
    void setTextOpacity(int alpha);
    // Fixed width.
    void setWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggle();

    double signAngle_ = 0;
    QColor background_;
    int textOpacity_ = 0;
    SmartPropertyAnimationGroup* expansion;
    QPixmap arrow;
    QFont textFont;
    int textWidth = 0;
    bool expanded = false;
};

} // namespace Primitives
