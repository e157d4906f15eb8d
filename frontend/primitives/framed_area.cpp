/*
 * Paints an antialiased rounded outline, in a theme colour or a set one, around one centred child
 * and keeps the child inset by half the pen width. Every setter stores its value and calls update,
 * so the next paint uses it.
 */
#include "frontend/primitives/framed_area.h"

#include "frontend/common/widget_utils.h"
#include "frontend/primitives/helm_params.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace Primitives {

FramedArea::FramedArea(QWidget* parent)
    : QWidget(parent)
    , frameColor(HelmParams::instance().color(11))
    , contentLayout(new QHBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contentLayout->setAlignment(Qt::AlignCenter);
    setBorderWidth(1);
}

void FramedArea::setWidget(QWidget* replacement)
{
    if (replacement == content) {
        // Swapping a widget for itself would delete the content it keeps.
        return;
    }
    if (content != nullptr) {
        replaceWidget(contentLayout, content, replacement);
    } else {
        // The first content is added to the centred layout directly; later ones go through
        // replaceWidget.
        content = replacement;
        contentLayout->addWidget(content);
    }
}

QWidget* FramedArea::widget() const
{
    return content;
}

void FramedArea::setColor(const QColor& colour)
{
    frameColor = colour;
    update();
}

void FramedArea::setRadius(int radius_)
{
    radius = radius_;
    update();
}

void FramedArea::setRound(bool round_)
{
    round = round_;
    update();
}

void FramedArea::setBorderWidth(int width)
{
    borderWidth = width;
    // Half the scaled pen width becomes the inset on each side; with integer division, a scaled
    // width of 3 gives 1.
    const int margin = HelmParams::scaled(width) / 2;
    contentLayout->setContentsMargins(margin, margin, margin, margin);
    update();
}

void FramedArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QMargins margins = contentLayout->contentsMargins();
    // The outline follows the content rectangle, so the pen, centred on that path, draws half
    // inside it and half in the margin.
    const QRect frame(margins.left(), margins.top(), width() - margins.left() - margins.right(),
                      height() - margins.top() - margins.bottom());
    // With round set, the radius is half the frame height: a frame 40 pixels high gets 20, giving
    // semicircular ends.
    const int r = round ? frame.height() / 2 : HelmParams::scaled(radius);
    QPainterPath path;
    path.addRoundedRect(frame, r, r);
    painter.setPen(QPen(frameColor, HelmParams::scaled(borderWidth), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace Primitives
