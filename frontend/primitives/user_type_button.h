// One segment of UserTypeSwitch: "User's" or "Admin's" in a text colour that
// follows the check state (full when chosen, half when hovered, faint
// otherwise). It draws nothing but its label.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>

namespace Primitives {

class Label;

class UserTypeButton : public AnimatedButton {
    Q_OBJECT
    // Colour of the segment's text.
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
public:
    enum UiElement { User = 0, Admin = 1 };
    Q_ENUM(UiElement)

    // The User segment starts checked.
    UserTypeButton(UiElement element, QWidget* parent = nullptr);

    UiElement element() const;
    // 1 checked, else 2 hovered, else 0: no pressed or disabled look.
    int state() const override;

    QColor textColor() const;
    void setTextColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor textColor_;
    UiElement element_;
    Label* label;
};

} // namespace Primitives
