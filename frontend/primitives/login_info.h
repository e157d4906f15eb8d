// A line of the side menu telling who is logged in or what must be done,
// with an icon at the right and a thin rule under it. It fades in and out.
#pragma once

#include "frontend/primitives/abstract_button.h"

#include <QString>

namespace Primitives {

class OpacityAnimation;

class LoginInfo : public AbstractButton {
    Q_OBJECT
public:
    enum Kind : int { UserLoggedIn = 0, AdminLoggedIn = 1, ChangeUserPin = 2, InstallCryptoPro = 3 };

    explicit LoginInfo(int kind, QWidget* parent = nullptr);

    QString text() const;
    OpacityAnimation* fade() const;

    // Fades the line in or out; a running fade turns round where it is.
    void setVisibleAnimated(bool shown);
    void fadeIn();
    void fadeOut();

signals:
    // A logged-in line (or the CryptoPro line) was clicked.
    void logout();
    // The PIN-change line was clicked.
    void changePinRequest();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    OpacityAnimation* animation;
};

} // namespace Primitives
