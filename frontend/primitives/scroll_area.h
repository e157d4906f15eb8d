// A transparent, frameless scroll area that scrolls vertically only; its thin
// ScrollBar floats over the right edge of the content instead of taking room
// beside it.
#pragma once

#include <QScrollArea>

class QHBoxLayout;

namespace Primitives {

class ScrollBar;

class ScrollArea : public QScrollArea {
public:
    explicit ScrollArea(QWidget* parent = nullptr);

    // Scrolls `content` (named "ScrollAreaContent" so it stays transparent).
    void setWidget(QWidget* content);
    // The bar's distance from the right edge, unscaled pixels (10 unless set).
    void setScrollBarMargin(int margin);
    ScrollBar* scrollBar() const;

    // As wide as the area's minimum width and as high as the content wants,
    // up to the area's maximum height.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    ScrollBar* bar;
    QHBoxLayout* overlay;
};

} // namespace Primitives
