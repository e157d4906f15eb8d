// One entry of the side menu (Certificates, About device, Administration):
// an icon and a text on a rounded background that lightens on hover, press
// and check.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>
#include <QString>

namespace Primitives {

class MenuItem : public AnimatedButton {
    Q_OBJECT
    Q_PROPERTY(QColor background READ background WRITE setBackground)
public:
    // `entry` 0, 1 or 2; another entry throws std::out_of_range.
    explicit MenuItem(int entry, QWidget* parent = nullptr);

    int entry() const;
    QString text() const;
    QColor background() const;
    void setBackground(const QColor& colour);

    // Checked wins over pressed, pressed over hovered.
    int state() const override;

public slots:
    void onClicked(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QString text_;
    int entry_;
};

} // namespace Primitives
