// A two-segment switch between the User's and the Admin's settings: a white
// highlight slides under the chosen segment. It always starts at "User's";
// only a click on the other segment changes it.
#pragma once

#include "frontend/primitives/user_type_button.h"

#include <QWidget>

class QPropertyAnimation;

namespace Primitives {

class UserTypeSwitch : public QWidget {
    Q_OBJECT
    // Left edge of the highlight. Written in unscaled pixels, stored and read
    // back scaled.
    Q_PROPERTY(int rectPos READ rectPos WRITE setRectPos)
public:
    explicit UserTypeSwitch(QWidget* parent = nullptr);

    UserTypeButton::UiElement current() const;
    UserTypeButton* button(UserTypeButton::UiElement element) const;
    QPropertyAnimation* highlightAnimation() const;

    int rectPos() const;
    void setRectPos(int unscaledX);

signals:
    // The user picked the other segment; emitted once the highlight started
    // moving.
    void switched(Primitives::UserTypeButton::UiElement element);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onClicked(UserTypeButton::UiElement element);

    UserTypeButton::UiElement current_ = UserTypeButton::User;
    QPropertyAnimation* highlight;
    int highlightX = 0;
    UserTypeButton* buttons[2];
};

} // namespace Primitives
