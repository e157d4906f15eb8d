// An on/off slide switch: a knob on a pill-shaped track that slides right and
// turns the track to the accent colour when on. A disabled switch shows the
// knob off and greyed whether it is checked or not. Users connect the
// inherited toggled or clicked.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>

namespace Primitives {

class OptionSwitch : public AnimatedButton {
    Q_OBJECT
    // Centre x of the knob, in widget pixels.
    Q_PROPERTY(double raruraX READ raruraX WRITE setRaruraX)
    // Colour of the track.
    Q_PROPERTY(QColor background READ background WRITE setBackground)
public:
    explicit OptionSwitch(bool checked, QWidget* parent = nullptr);

    // 8 disabled, else 1 checked, else 0.
    int state() const override;
    QSize sizeHint() const override;

    double raruraX() const;
    void setRaruraX(double x);
    QColor background() const;
    void setBackground(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double knobX = 0;
    QColor track;
};

} // namespace Primitives
