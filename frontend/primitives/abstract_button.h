// Base of the library's buttons: a pointing-hand cursor, a disabled button
// lets mouse presses through to its parent, and Return/Enter clicks it only
// when click-on-Enter is set.
#pragma once

#include <QAbstractButton>

namespace Primitives {

class AbstractButton : public QAbstractButton {
public:
    explicit AbstractButton(QWidget* parent = nullptr);

    void setClickOnEnter(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool clickOnEnter = false;
};

} // namespace Primitives
