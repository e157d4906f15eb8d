/*
 * Draws a text button in one fixed look per type, with no state animations: a Label in a
 * horizontal layout with per-type margins, a fixed height and a minimum width taken from the text.
 * paintEvent looks the type up again on every repaint and fills the rounded rectangle from palette
 * ids, adding a border only for a type whose look has one.
 */
#include "frontend/primitives/text_button_stand_in.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Primitives {

namespace {

// Lengths are design pixels before scaling; background, border and textColour are palette ids.
struct Look {
    int weight;
    int background;
    int border;
    int borderWidth;
    int radius;
    int minimumWidth;
    int horizontalMargin;
    int verticalMargin;
    int height;
    int textColour;
};

const Look& lookOf(TextButtonStandIn::ButtonType type)
{
    // Rows are indexed by the enum values Primary 0, Secondary 1, Flat 2, in Look's field order.
    static const Look looks[] = {
        {57, 7, 7, 0, 8, 104, 16, 12, 40, 8},
        {50, 0, 11, 1, 8, 86, 16, 12, 40, 1},
        {50, 23, 23, 0, 6, 58, 12, 8, 32, 1},
    };
    // Out-of-range values clamp to the nearest row, so -1 reads Primary and 7 reads Flat.
    return looks[std::clamp(static_cast<int>(type), 0, 2)];
}

} // namespace

TextButtonStandIn::TextButtonStandIn(ButtonType type_, const QString& text, QWidget* parent)
    : AbstractButton(parent)
    , type(type_)
{
    const Look& look = lookOf(type);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    const int h = HelmParams::scaled(look.horizontalMargin);
    const int v = HelmParams::scaled(look.verticalMargin);
    layout->setContentsMargins(h, v, h, v);
    label = LabelBuilder()
                .text(text)
                .pixelSize(HelmParams::scaled(14))
                .weight(look.weight)
                .colorId(look.textColour)
                .alignment(Qt::AlignCenter)
                .build();
    layout->addWidget(label, 0, Qt::AlignCenter);
    setFixedHeight(HelmParams::scaled(look.height));
    updateMinimumWidth();
}

QString TextButtonStandIn::text() const
{
    return label->text();
}

void TextButtonStandIn::setText(const QString& text)
{
    label->setText(text);
    updateMinimumWidth();
}

void TextButtonStandIn::updateMinimumWidth()
{
    const Look& look = lookOf(type);
    // Margins come from the look, not the layout, counted on both sides. Example for Primary at
    // scale 1: 2 * 16 = 32 plus a 60-pixel text is 92, raised to the 104 minimum.
    const int margins = 2 * HelmParams::scaled(look.horizontalMargin);
    setMinimumWidth(std::max(margins + textSize(label->text(), label->font()).width(),
                             HelmParams::scaled(look.minimumWidth)));
}

void TextButtonStandIn::paintEvent(QPaintEvent*)
{
    const Look& look = lookOf(type);
    const HelmParams& theme = HelmParams::instance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int r = HelmParams::scaled(look.radius);
    QPainterPath path;
    // The half-pixel inset puts the path on pixel centres, so an antialiased 1-pixel border is not
    // cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    painter.fillPath(path, theme.color(look.background));
    // Of the three rows only Secondary has a border width above zero.
    if (look.borderWidth > 0) {
        painter.setPen(QPen(theme.color(look.border), look.borderWidth));
        painter.drawPath(path);
    }
}

} // namespace Primitives
