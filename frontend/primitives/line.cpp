/*
 * A separator widget: its width comes wholly from the layout, its height is the fixed thickness,
 * and it paints in one colour.
 */
#include "frontend/primitives/line.h"

#include "frontend/primitives/helm_params.h"

#include <QPainter>

namespace Primitives {

Line::Line(const QColor& colour, int thickness, QWidget* parent)
    : QWidget(parent)
    , colour(colour)
    , thickness(thickness)
{
    // An Ignored width policy with a zero width hint lets the line take whatever width the layout
    // gives it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

Line::Line(int colorId, int thickness, QWidget* parent)
    : Line(HelmParams::instance().color(colorId), thickness, parent)
{
}

QSize Line::sizeHint() const
{
    return {0, thickness};
}

QSize Line::minimumSizeHint() const
{
    return sizeHint();
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour);
    painter.drawLine(0, 0, width(), thickness);
}

} // namespace Primitives
