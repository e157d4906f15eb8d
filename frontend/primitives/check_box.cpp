/*
 * Draws and animates the check box. The constructor places the caption after a scaled 28-unit left
 * margin and renders the check mark once from an SVG. It then registers animations that give five
 * colour and size properties a target for each value of state(). Each property setter only stores
 * its value and repaints. paintEvent draws the outline, the inner square and the tinted mark from
 * those stored values, and setChecked and setEnabled jump straight to the new state's values.
 */
#include "frontend/primitives/check_box.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

namespace Primitives {

namespace {

// These are unscaled units, passed through HelmParams::scaled when painting. band is the minimum
// height of the widget and the height of the strip in which the box is centred.
constexpr double boxSide = 17;
constexpr double boxInset = 1.5;
constexpr double boxRadius = 3;
constexpr int band = 20;

QPixmap renderCheckMark()
{
    // Rendered once into a transparent pixmap; paintEvent only recolours a copy of it.
    QPixmap pixmap(HelmParams::scaled(9.17), HelmParams::scaled(6.87));
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QString(":/images/check"));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(pixmap.rect()));
    return pixmap;
}

} // namespace

CheckBox::CheckBox(const QString& text, bool checked, QWidget* parent)
    : AnimatedButton(parent)
    , label(LabelBuilder()
                .text(text)
                .colorId(1)
                .richText(true)
                .pixelSize(HelmParams::scaled(14))
                .weight(50)
                .alignment(Qt::AlignLeft | Qt::AlignVCenter)
                .build())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    setCheckable(true);
    // Calls the base setter, which does not call applyStateImmediately; the single call at the end
    // applies the initial state once all the animations are registered.
    QAbstractButton::setChecked(checked);
    checkMark = renderCheckMark();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(HelmParams::scaled(28), 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label, 0, Qt::AlignLeft | Qt::AlignHCenter);
    updateHeight();

    const HelmParams& theme = HelmParams::instance();
    const QColor none(Qt::transparent);
    // The keys are the values returned by state(), and each entry is the target the property takes
    // in that state.
    addAnimation("borderColor", 200,
                 {{0, theme.color(3)},
                  {2, theme.color(3)},
                  {4, theme.color(3)},
                  {8, withAlphaF(theme.color(3), 0.6, true)},
                  {1, none},
                  {9, none}});
    addAnimation("backgroundColor", 200,
                 {{0, none},
                  {2, theme.color(13)},
                  {4, theme.color(14)},
                  {8, withAlphaF(theme.color(24), 0.6, true)},
                  {1, none},
                  {9, none}});
    addAnimation("resizableBoxColor", 200,
                 {{0, none}, {2, none}, {4, none}, {8, none}, {1, theme.color(16)}, {9, theme.color(23)}});
    // The size is 0 in every unchecked state and 1 in both checked ones, so the inner square grows
    // from nothing to the whole box when the box is checked.
    addAnimation("resizableBoxSize", 200, {{0, 0.0}, {2, 0.0}, {4, 0.0}, {8, 0.0}, {1, 1.0}, {9, 1.0}});
    addAnimation("checkColor", 200,
                 {{0, none}, {2, theme.color(3)}, {4, theme.color(3)}, {8, none}, {1, theme.color(0)},
                  {9, theme.color(3)}});
    applyStateImmediately();
}

int CheckBox::state() const
{
    // Checked takes precedence over every other condition, so a pressed or hovered checked box
    // still reports 1.
    if (isChecked()) {
        return isEnabled() ? 1 : 9;
    }
    if (!isEnabled()) {
        return 8;
    }
    if (isDown()) {
        return 4;
    }
    return underMouse() ? 2 : 0;
}

QString CheckBox::text() const
{
    return label->text();
}

void CheckBox::setText(const QString& text)
{
    label->setText(text);
    updateHeight();
}

void CheckBox::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    applyStateImmediately();
}

void CheckBox::setChecked(bool checked)
{
    QAbstractButton::setChecked(checked);
    applyStateImmediately();
}

void CheckBox::updateHeight()
{
    const QString caption = label->text();
    // Counts lines for both break forms, since each split adds one piece per break: the text
    // a<br>b, then a newline, then c gives 2 + 2 - 1 = 3 lines.
    const auto lines = caption.split("\n").size() + caption.split("<br>").size() - 1;
    const QFontMetrics metrics(label->font());
    const int height = metrics.underlinePos() + metrics.descent() + int(lines) * metrics.height();
    // The height is never below the band, so a one-line caption in a small font still leaves room
    // for the box.
    setFixedHeight(std::max(height, HelmParams::scaled(band)));
}

QColor CheckBox::borderColor() const
{
    return border;
}

void CheckBox::setBorderColor(const QColor& colour)
{
    border = colour;
    update();
}

QColor CheckBox::backgroundColor() const
{
    return background;
}

void CheckBox::setBackgroundColor(const QColor& colour)
{
    background = colour;
    update();
}

QColor CheckBox::resizableBoxColor() const
{
    return boxColor;
}

void CheckBox::setResizableBoxColor(const QColor& colour)
{
    boxColor = colour;
    update();
}

double CheckBox::resizableBoxSize() const
{
    return boxSize;
}

void CheckBox::setResizableBoxSize(double size)
{
    boxSize = size;
    update();
}

QColor CheckBox::checkColor() const
{
    return mark;
}

void CheckBox::setCheckColor(const QColor& colour)
{
    mark = colour;
    update();
}

void CheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = HelmParams::scaled(boxSide);
    const int inset = HelmParams::scaled(boxInset);
    // The top of the band-high strip that is centred vertically in the widget, whatever the
    // caption's height.
    const int top = height() / 2 - HelmParams::scaled(band) / 2;

    QPainterPath box;
    box.addRoundedRect(QRectF(inset, top + inset, side, side), HelmParams::scaled(boxRadius),
                       HelmParams::scaled(boxRadius));
    // The inner square shrinks about the box's centre: with boxSize 0.5 its side is half the box's
    // side and offset adds a quarter of the side, so the margins are equal on every side.
    const double innerSide = side * boxSize;
    const double offset = inset + (1 - boxSize) * side * 0.5;
    QPainterPath inner;
    inner.addRoundedRect(QRectF(offset, top + offset, innerSide, innerSide), HelmParams::scaled(boxRadius) * boxSize,
                         HelmParams::scaled(boxRadius) * boxSize);

    QPixmap tinted = checkMark;
    {
        QPainter tint(&tinted);
        // SourceIn keeps the mark's own alpha and replaces its colour with mark, so a transparent
        // checkColor hides the mark entirely.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), mark);
    }

    painter.setPen(border);
    painter.setBrush(background);
    painter.drawPath(box);
    painter.fillPath(inner, boxColor);
    // Centres the mark in the box, offset by the same inset as the outline.
    painter.drawPixmap((side - tinted.width()) / 2 + inset, top + (side - tinted.height()) / 2 + inset, tinted);
}

} // namespace Primitives
