/*
 * Builds the text button from a per-type look table: fixed height, margins, palette colours and a
 * minimum width, with the text in a Label inside a horizontal layout. The constructor then
 * registers one state animation per animated property (opacity and background for Primary, border,
 * text and background colours for Secondary, text and background for Flat) and jumps them to the
 * current state. Each property setter stores its colour and schedules a repaint. paintEvent draws
 * the rounded background and border from the stored values and copies the text colour to the label
 * for non-Primary types.
 */
#include "frontend/primitives/text_button.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Primitives {

namespace {

// Lengths are design pixels before scaling.
struct TypeLook {
    int weight;
    int background; // palette ids
    int border;
    int borderWidth;
    int radius;
    int minimumWidth;
    int marginX;
    int marginY;
    int height;
    int labelColor;
    int labelDisabledColor;
};

// Rows follow TypeLook's field order; Secondary and any value outside the enum share the last row.
// Example for Flat: weight 50, radius 6, minimum width 58, margins 12 by 8, height 32.
TypeLook lookOf(TextButton::ButtonType type)
{
    switch (type) {
    case TextButton::Primary:
        return {57, 7, 7, 0, 8, 104, 16, 12, 40, 8, 8};
    case TextButton::Flat:
        return {50, 23, 23, 0, 6, 58, 12, 8, 32, 1, 3};
    case TextButton::Secondary:
    default:
        return {50, 0, 11, 1, 8, 86, 16, 12, 40, 1, 3};
    }
}

const QColor& paletteColor(int id)
{
    return HelmParams::instance().color(id);
}

constexpr int stateDurationMs = 200;

} // namespace

TextButton::TextButton(ButtonType type, const QString& text, QWidget* parent)
    : AnimatedButton(parent)
    , buttonType(type)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);

    // These colour fields are filled before addStateAnimations runs, because it derives the
    // hovered and pressed backgrounds from `background`.
    const TypeLook look = lookOf(type);
    background = paletteColor(look.background);
    border = paletteColor(look.border);
    typeMinimumWidth = HelmParams::scaled(look.minimumWidth);
    radius = HelmParams::scaled(look.radius);
    borderWidth = HelmParams::scaled(look.borderWidth);

    const int marginX = HelmParams::scaled(look.marginX);
    const int marginY = HelmParams::scaled(look.marginY);
    layout->setContentsMargins(marginX, marginY, marginX, marginY);
    label = LabelBuilder()
                .text(text)
                .pixelSize(HelmParams::scaled(14))
                .weight(look.weight)
                .colorId(look.labelColor)
                .disabledColorId(look.labelDisabledColor)
                .build();
    // Stored in textColour because paintEvent copies it to the label on every repaint.
    textColour = paletteColor(look.labelColor);
    layout->addWidget(label, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    setFixedHeight(HelmParams::scaled(look.height));
    // Runs after the layout margins and the label exist, since it reads both.
    updateMinimumWidth();
    addStateAnimations();
    applyStateImmediately();
}

void TextButton::addStateAnimations()
{
    if (buttonType == Primary) {
        // Primary fades the whole button, label included, through this effect's opacity instead of
        // changing its text colour.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(1.0);
        setGraphicsEffect(effect);
        // The animation writes the effect's own opacity property: 1.0 at state 0 and 0.4 at state
        // 8.
        addAnimation(new SmartPropertyAnimation(effect, "opacity", stateDurationMs, {{0, 1.0}, {8, 0.4}}));
        addAnimation("backgroundColor", stateDurationMs,
                     {{0, paletteColor(7)}, {2, paletteColor(29)}, {4, paletteColor(30)}});
        return;
    }
    // Hovered and pressed are palette 13 or 14 composited over the type's own background, so they
    // follow its base colour.
    const QColor hovered = blendColors(background, paletteColor(13));
    const QColor pressed = blendColors(background, paletteColor(14));
    if (buttonType == Secondary) {
        addAnimation("borderColor", stateDurationMs, {{0, paletteColor(11)}, {8, paletteColor(28)}});
        addAnimation("textColor", stateDurationMs, {{0, paletteColor(1)}, {8, paletteColor(3)}});
        addAnimation("backgroundColor", stateDurationMs, {{0, background}, {2, hovered}, {4, pressed}});
        return;
    }
    // Flat differs from Secondary only by having no border and by an extra background value for
    // state 8 from palette 24.
    addAnimation("textColor", stateDurationMs, {{0, paletteColor(1)}, {8, paletteColor(3)}});
    addAnimation("backgroundColor", stateDurationMs,
                 {{0, background}, {2, hovered}, {4, pressed}, {8, paletteColor(24)}});
}

TextButton::ButtonType TextButton::type() const
{
    return buttonType;
}

QString TextButton::text() const
{
    return label->text();
}

void TextButton::setText(const QString& text)
{
    label->setText(text);
    updateMinimumWidth();
}

// Width is the layout's side margins plus the text as textSize measures it, raised to the type's
// minimum. Example for Secondary at scale 1: a 40-pixel text gives 16 + 40 + 16 = 72, raised to
// 86; a 100-pixel text gives 132.
void TextButton::updateMinimumWidth()
{
    const QMargins margins = layout()->contentsMargins();
    const int width = margins.left() + textSize(label->text(), label->font()).width() + margins.right();
    setMinimumWidth(std::max(width, typeMinimumWidth));
}

QColor TextButton::backgroundColor() const
{
    return background;
}

// Written by the state animation on each frame; update() makes every frame repaint.
void TextButton::setBackgroundColor(const QColor& colour)
{
    background = colour;
    update();
}

QColor TextButton::borderColor() const
{
    return border;
}

void TextButton::setBorderColor(const QColor& colour)
{
    border = colour;
    update();
}

QColor TextButton::textColor() const
{
    return textColour;
}

void TextButton::setTextColor(const QColor& colour)
{
    textColour = colour;
    update();
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    // The pen is set for every type, but drawPath below runs only for a non-zero width, which in
    // the look table is Secondary alone.
    painter.setPen(QPen(border, borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.fillPath(path, background);
    if (borderWidth != 0) {
        painter.drawPath(path);
    }
    // The Primary label keeps its white; its disabled look is the fade.
    if (buttonType != Primary) {
        // This is where the animated textColor reaches the label; setTextColor's update() brings
        // each frame here.
        label->setColor(textColour);
    }
}

} // namespace Primitives
