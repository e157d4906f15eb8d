// One choice of a BoxMenu: a checkable, auto-exclusive row with its text; the
// chosen row's text is demi-bold.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>

namespace Primitives {

class Label;

class BoxMenuEntry : public AnimatedButton {
    Q_OBJECT
    Q_PROPERTY(QColor background READ background WRITE setBackground)
public:
    // `size` in widget pixels; it is also the size hint.
    BoxMenuEntry(const QString& text, QSize size, QWidget* parent = nullptr);

    QString text() const;
    Label* label() const;
    // 4 pressed, else 2 hovered, else 0.
    int state() const override;
    QSize sizeHint() const override;

    QColor background() const;
    void setBackground(const QColor& colour);

signals:
    // The entry was clicked (or picked through BoxMenu::select); carries its text.
    void chosen(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QSize size;
    Label* label_;
};

} // namespace Primitives
