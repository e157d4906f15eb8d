// The thin vertical scroll bar of ScrollArea: a 4-pixel rounded handle on a
// transparent track, drawn only when there is something to scroll.
#pragma once

#include <QScrollBar>

namespace Primitives {

class ScrollBar : public QScrollBar {
public:
    explicit ScrollBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Primitives
