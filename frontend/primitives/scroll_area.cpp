/*
 * Sets up a vertical-only scroll area whose bar is placed by a private layout on the area itself
 * rather than by QScrollArea. The area's size follows the scrolled content: each layout request
 * resets the area's widths and asks the parent layout to re-read sizeHint.
 */
#include "frontend/primitives/scroll_area.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/scroll_bar.h"

#include <QEvent>
#include <QHBoxLayout>

#include <algorithm>

namespace Primitives {

ScrollArea::ScrollArea(QWidget* parent)
    : QScrollArea(parent)
    , bar(new ScrollBar())
    , overlay(new QHBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area keeps driving the bar; taking it out of the area's own bar
    // container lets it stand over the content.
    setVerticalScrollBar(bar);
    bar->setParent(this);

    // No size constraint, so the overlay holding the bar never imposes a minimum or maximum size
    // on the area.
    overlay->setSizeConstraint(QLayout::SetNoConstraint);
    overlay->setContentsMargins(0, 0, HelmParams::scaled(10), 0);
    // The stretch pushes the bar against the right margin.
    overlay->addStretch();
    overlay->addWidget(bar);

    setStyleSheet("QWidget#ScrollAreaContent { background: transparent; } QScrollArea { background: transparent; }");
}

void ScrollArea::setWidget(QWidget* content)
{
    content->setObjectName("ScrollAreaContent");
    QScrollArea::setWidget(content);
}

void ScrollArea::setScrollBarMargin(int margin)
{
    overlay->setContentsMargins(0, 0, HelmParams::scaled(margin), 0);
}

ScrollBar* ScrollArea::scrollBar() const
{
    return bar;
}

QSize ScrollArea::sizeHint() const
{
    const int contentHeight = widget() != nullptr ? widget()->sizeHint().height() : 0;
    // Content wanting 800 pixels in an area capped at 300 gives a hint 300 high, and an area with
    // no content hints a height of 0.
    return {minimumWidth(), std::min(contentHeight, maximumHeight())};
}

QSize ScrollArea::minimumSizeHint() const
{
    return minimumSize();
}

bool ScrollArea::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && widget() != nullptr) {
        // Only an area whose vertical policy is Preferred takes the content's preferred width as a
        // fixed width. The Expanding policy set in the constructor leaves the width free.
        if (sizePolicy().verticalPolicy() == QSizePolicy::Preferred) {
            setFixedWidth(widget()->sizeHint().width());
        }
        // A content without a layout has no minimum (-1).
        setMinimumWidth(std::max(0, widget()->minimumSizeHint().width()));
        updateGeometry();
    }
    return QScrollArea::event(event);
}

} // namespace Primitives
