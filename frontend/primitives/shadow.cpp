/*
 * Paints a 10-pixel grey-to-transparent vertical strip that ignores the mouse, so widgets beneath
 * it still get clicks.
 */
#include "frontend/primitives/shadow.h"

#include "frontend/primitives/helm_params.h"

#include <QLinearGradient>
#include <QPainter>

namespace Primitives {

Shadow::Shadow(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(HelmParams::scaled(10));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shadow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    const int middle = width() / 2;
    QLinearGradient gradient(middle, 0, middle, height());
    // Faint grey at the top edge, fading to nothing at the bottom; the gradient runs vertically,
    // so its x position does not matter.
    gradient.setColorAt(0, QColor(99, 99, 99, 30));
    gradient.setColorAt(1, Qt::transparent);
    QPainter painter(this);
    painter.fillRect(rect(), gradient);
}

} // namespace Primitives
