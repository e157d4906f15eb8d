// The animated check box: a 17-pixel rounded box at the left and a rich-text
// caption beside it. Checking grows a filled square from the box's centre and
// shows a white check mark; hovering an unchecked box greys it and previews
// the mark. Users read isChecked and connect the inherited toggled or clicked.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>
#include <QPixmap>

namespace Primitives {

class Label;

class CheckBox : public AnimatedButton {
    Q_OBJECT
    // Outline of the box.
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    // Fill of the box.
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    // Colour of the inner square that grows when checked.
    Q_PROPERTY(QColor resizableBoxColor READ resizableBoxColor WRITE setResizableBoxColor)
    // Side of the inner square relative to the box, 0..1.
    Q_PROPERTY(double resizableBoxSize READ resizableBoxSize WRITE setResizableBoxSize)
    // Colour of the check mark.
    Q_PROPERTY(QColor checkColor READ checkColor WRITE setCheckColor)
public:
    // `text` may hold the label markup and "<br>" or "\n" breaks.
    CheckBox(const QString& text, bool checked, QWidget* parent = nullptr);

    // Checked: 9 disabled, else 1. Unchecked: 8 disabled, else 4 pressed,
    // else 2 hovered, else 0.
    int state() const override;

    QString text() const;
    // New caption; the height follows its number of lines.
    void setText(const QString& text);
    // These two jump to the new look without animating.
    void setEnabled(bool enabled);
    void setChecked(bool checked);

    QColor borderColor() const;
    void setBorderColor(const QColor& colour);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& colour);
    QColor resizableBoxColor() const;
    void setResizableBoxColor(const QColor& colour);
    double resizableBoxSize() const;
    void setResizableBoxSize(double size);
    QColor checkColor() const;
    void setCheckColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateHeight();

    QColor border;
    QColor background;
    QColor boxColor;
    double boxSize = 0;
    QColor mark;
    Label* label;
    QPixmap checkMark;
};

} // namespace Primitives
