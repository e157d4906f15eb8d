// The push button with a text: Primary (filled, for actions), Secondary
// (white with a border, for closing) and Flat (light grey, in rows). It paints
// its own rounded background and border and animates them per visual state;
// the text is a Label inside. It never takes keyboard focus.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>
#include <QString>

namespace Primitives {

class Label;

class TextButton : public AnimatedButton {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
public:
    enum ButtonType { Primary = 0, Secondary = 1, Flat = 2 };

    TextButton(ButtonType type, const QString& text, QWidget* parent = nullptr);

    ButtonType type() const;
    QString text() const;
    // Replaces the text and measures the button again.
    void setText(const QString& text);

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& colour);
    QColor borderColor() const;
    void setBorderColor(const QColor& colour);
    QColor textColor() const;
    void setTextColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMinimumWidth();
    void addStateAnimations();

    QColor background;
    QColor border;
    QColor textColour;
    ButtonType buttonType;
    int typeMinimumWidth = 0;
    int radius = 0;
    int borderWidth = 0;
    Label* label = nullptr;
};

} // namespace Primitives
