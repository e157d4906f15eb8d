// A thin separator line across the whole width it is given.
#pragma once

#include <QColor>
#include <QWidget>

namespace Primitives {

class Line : public QWidget {
public:
    // `thickness` in pixels as drawn (callers pass a scaled 1).
    Line(const QColor& colour, int thickness, QWidget* parent = nullptr);
    // The same in a palette colour.
    Line(int colorId, int thickness, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour;
    int thickness;
};

} // namespace Primitives
