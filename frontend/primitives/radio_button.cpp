/*
 * Draws a radio button by hand, with the text label to the right of a gap that holds the ring.
 * Four animated properties (background, dot size, dot colour, border) get per-state targets, and
 * state() picks which targets apply. Each setter calls update(), so every animation step repaints
 * the ring and dot.
 */
#include "frontend/primitives/radio_button.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Primitives {

RadioButton::RadioButton(const QString& text, QWidget* parent)
    : AnimatedButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCheckable(true);
    setAutoExclusive(true);
    setChecked(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The gap is the 20-pixel ring area plus 5 pixels of space before the text, each scaled
    // separately.
    layout->addSpacing(HelmParams::scaled(5) + HelmParams::scaled(20));
    layout->addWidget(LabelBuilder().text(text).colorId(1).pixelSize(HelmParams::scaled(14)).weight(50).build());
    setFixedHeight(HelmParams::scaled(20));

    const HelmParams& theme = HelmParams::instance();
    addAnimation("background", 200,
                 {{4, theme.color(14)}, {2, theme.color(13)}, {1, theme.color(15)}, {0, theme.color(28)}});
    // Only states 1 and 0 have dot sizes: the dot grows to a 5-pixel radius (scaled) when checked
    // and shrinks to 0 in state 0, where its colour is also fully transparent.
    addAnimation("accentSize", 200, {{1, HelmParams::scaled(5)}, {0, 0}});
    addAnimation("accent", 200, {{1, theme.color(16)}, {0, withAlpha(theme.color(16), 0, false)}});
    addAnimation("border", 200, {{1, theme.color(15)}, {0, theme.color(3)}});
    applyStateImmediately();
}

int RadioButton::state() const
{
    if (isChecked()) {
        return 1;
    }
    if (isDown()) {
        return 4;
    }
    return underMouse() ? 2 : 0;
}

QColor RadioButton::background() const
{
    return background_;
}

void RadioButton::setBackground(const QColor& colour)
{
    background_ = colour;
    update();
}

QColor RadioButton::border() const
{
    return border_;
}

void RadioButton::setBorder(const QColor& colour)
{
    border_ = colour;
    update();
}

QColor RadioButton::accent() const
{
    return accent_;
}

void RadioButton::setAccent(const QColor& colour)
{
    accent_ = colour;
    update();
}

int RadioButton::accentSize() const
{
    return accentSize_;
}

void RadioButton::setAccentSize(int radius)
{
    accentSize_ = radius;
    update();
}

void RadioButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int one = HelmParams::scaled(1);
    const int ring = HelmParams::scaled(16);
    const int centre = HelmParams::scaled(9);
    painter.setPen(border_);
    painter.setBrush(background_);
    // The ring spans pixels 1 to 17, so its centre is at 9, where the dot is drawn.
    painter.drawEllipse(QRect(one, one, ring, ring));
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent_);
    // The dot's rect is a square twice the radius wide around the centre: radius 5 at scale 1
    // gives (4, 4, 10, 10), and radius 0 gives an empty rect.
    painter.drawEllipse(QRect(centre - accentSize_, centre - accentSize_, 2 * accentSize_, 2 * accentSize_));
}

} // namespace Primitives
