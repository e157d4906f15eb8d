// An auto-exclusive radio button with its text: a ring that fills with the
// accent dot when checked. It has no disabled look of its own.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>

namespace Primitives {

class Label;

class RadioButton : public AnimatedButton {
    Q_OBJECT
    // Fill of the ring.
    Q_PROPERTY(QColor background READ background WRITE setBackground)
    // Outline of the ring.
    Q_PROPERTY(QColor border READ border WRITE setBorder)
    // The inner dot.
    Q_PROPERTY(QColor accent READ accent WRITE setAccent)
    // Radius of the inner dot in widget pixels.
    Q_PROPERTY(int accentSize READ accentSize WRITE setAccentSize)
public:
    explicit RadioButton(const QString& text, QWidget* parent = nullptr);

    // 1 checked (kept while hovered or pressed), else 4 pressed, else 2
    // hovered, else 0.
    int state() const override;

    QColor background() const;
    void setBackground(const QColor& colour);
    QColor border() const;
    void setBorder(const QColor& colour);
    QColor accent() const;
    void setAccent(const QColor& colour);
    int accentSize() const;
    void setAccentSize(int radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QColor border_;
    QColor accent_;
    int accentSize_ = 0;
};

} // namespace Primitives
