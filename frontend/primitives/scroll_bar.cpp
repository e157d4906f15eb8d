#include "frontend/primitives/scroll_bar.h"

#include "frontend/primitives/helm_params.h"

#include <QPainter>

namespace Primitives {

ScrollBar::ScrollBar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setFixedWidth(HelmParams::scaled(4));
    setStyleSheet("QScrollBar { background: transparent; }");
}

void ScrollBar::paintEvent(QPaintEvent*)
{
    // With nothing to scroll no handle is drawn, and the track is transparent, so the bar
    // vanishes.
    if (maximum() == minimum()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(HelmParams::instance().color(19));
    // Pixels per scroll unit over the range plus one page. For example, height 200, range 0..300
    // and page 100 give 0.5, so value 100 draws the handle at y 50, 50 high.
    const double k = double(height()) / (maximum() + pageStep() - minimum());
    const int radius = HelmParams::scaled(3);
    painter.drawRoundedRect(QRect(0, int(value() * k), width(), int(pageStep() * k)), radius, radius);
}

} // namespace Primitives
