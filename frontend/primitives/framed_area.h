// A box that draws a rounded frame (no fill) around one content widget. Made
// through FramedAreaBuilder.
#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;

namespace Primitives {

class FramedArea : public QWidget {
public:
    explicit FramedArea(QWidget* parent = nullptr);

    // Makes `content` the one widget inside; an earlier one leaves the layout,
    // hides and is deleted later. Setting the present content again keeps it.
    void setWidget(QWidget* content);
    QWidget* widget() const;
    void setColor(const QColor& colour);
    // Corner radius in unscaled pixels (8 unless set).
    void setRadius(int radius);
    // Round ends: the radius becomes half the frame's height.
    void setRound(bool round);
    // Pen width in unscaled pixels; the content keeps half of it clear.
    void setBorderWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content = nullptr;
    QColor frameColor;
    int radius = 8;
    int borderWidth = 1;
    bool round = false;
    QHBoxLayout* contentLayout;
};

} // namespace Primitives
