/*
 * Paints a slide switch and drives its knob x and track colour through AnimatedButton animations
 * keyed by the code that state() returns. The constructor registers a target value for each code,
 * sets both properties to the current state's values and applies them at once. From then on the
 * setters repaint on every animated step.
 */
#include "frontend/primitives/option_switch.h"

#include "frontend/primitives/helm_params.h"

#include <QPainter>

namespace Primitives {

namespace {

double knobOffX()
{
    return HelmParams::scaled(10);
}

double knobOnX()
{
    return HelmParams::scaled(22);
}

} // namespace

OptionSwitch::OptionSwitch(bool checked, QWidget* parent)
    : AnimatedButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCheckable(true);
    setChecked(checked);
    const HelmParams& theme = HelmParams::instance();
    // Knob targets are given for codes 1 and 0 only.
    addAnimation("raruraX", 200, {{1, knobOnX()}, {0, knobOffX()}});
    addAnimation("background", 200, {{8, theme.color(23)}, {1, theme.color(16)}, {0, theme.color(22)}});
    knobX = checked ? knobOnX() : knobOffX();
    // Chosen in the same order as state(): disabled first, then checked.
    track = !isEnabled() ? theme.color(23) : checked ? theme.color(16) : theme.color(22);
    applyStateImmediately();
}

int OptionSwitch::state() const
{
    if (!isEnabled()) {
        return 8;
    }
    return isChecked() ? 1 : 0;
}

QSize OptionSwitch::sizeHint() const
{
    return {HelmParams::scaled(32), HelmParams::scaled(20)};
}

double OptionSwitch::raruraX() const
{
    return knobX;
}

void OptionSwitch::setRaruraX(double x)
{
    knobX = x;
    // Repaints on each animation step, since the knob is drawn from knobX.
    update();
}

QColor OptionSwitch::background() const
{
    return track;
}

void OptionSwitch::setBackground(const QColor& colour)
{
    track = colour;
    update();
}

void OptionSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track is 20 high with radius 10, so its ends are round and a knob centre y of 10 is its
    // middle; a knob of radius 7 at x 10 leaves a gap of 3 on the left (all values scaled).
    const int radius = HelmParams::scaled(10);
    painter.setBrush(track);
    painter.drawRoundedRect(QRect(0, 0, HelmParams::scaled(32), HelmParams::scaled(20)), radius, radius);
    const HelmParams& theme = HelmParams::instance();
    painter.setBrush(isEnabled() ? theme.color(0) : theme.color(3));
    const double knobRadius = HelmParams::scaled(7);
    painter.drawEllipse(QPointF(knobX, radius), knobRadius, knobRadius);
}

} // namespace Primitives
