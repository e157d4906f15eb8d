/*
 * A tooltip label that shows and hides at once, with no animation. Each showToolTip makes it a
 * child of the anchor's window, centres it 6 pixels scaled below the anchor's bottom edge and
 * raises it. hideToolTip just hides it.
 */
#include "frontend/primitives/tool_tip_stand_in.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"
#include "frontend/primitives/text_utils.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Primitives {

ToolTipStandIn::ToolTipStandIn(const QString& text, QWidget* anchor, int, int)
    : anchor(anchor)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(HelmParams::scaled(22), HelmParams::scaled(6), HelmParams::scaled(22),
                               HelmParams::scaled(6));
    Label* label = LabelBuilder().text(text).colorId(1).pixelSize(HelmParams::scaled(12)).build();
    layout->addWidget(label);
    // The 44 is the two 22-pixel side paddings.
    setFixedSize(textSize(text, label->font()).width() + HelmParams::scaled(44), HelmParams::scaled(26));
    setWindowFlags(Qt::FramelessWindowHint);
    hide();
}

void ToolTipStandIn::showToolTip(int)
{
    QWidget* window = anchor->window();
    setParent(window);
    shown = true;
    const QPoint bottomLeft = anchor->mapTo(window, QPoint(0, anchor->height() - 1));
    // With the anchor at x 100 and 80 wide and the tooltip 120 wide, x is 100 + 40 - 60 = 80.
    move(bottomLeft.x() + anchor->width() / 2 - width() / 2, bottomLeft.y() + HelmParams::scaled(6));
    show();
    raise();
}

void ToolTipStandIn::hideToolTip()
{
    shown = false;
    hide();
}

bool ToolTipStandIn::isShown() const
{
    return shown;
}

void ToolTipStandIn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRoundedFrame(painter, size(), this, 6);
}

} // namespace Primitives
