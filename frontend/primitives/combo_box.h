// The drop-down selector: a rounded, bordered button showing the current
// choice and an arrow; pressing it opens its BoxMenu under it, and choosing
// an entry closes the list and changes the text.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>
#include <QPixmap>
#include <QStringList>

namespace Primitives {

class BoxMenu;

class ComboBox : public AnimatedButton {
    Q_OBJECT
    // Face of the button.
    Q_PROPERTY(QColor background READ background WRITE setBackground)
    // Outline of the button.
    Q_PROPERTY(QColor border READ border WRITE setBorder)
    // Colour of the current text.
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    // Turn of the arrow in degrees (-180 while the list is open).
    Q_PROPERTY(double arrowAngle READ arrowAngle WRITE setArrowAngle)
public:
    // Fixed sizes by kind: 0 48 x 32 (short numbers), 1 141 x 32, 2 304 x 40,
    // 3 336 x 40; other kinds leave the size free.
    ComboBox(const QStringList& entries, int sizeKind, QWidget* parent = nullptr);

    // Chooses the entry with this text as if the user had; other texts do
    // nothing.
    void select(const QString& text);
    QString currentText() const;
    BoxMenu* menu() const;
    // 8 disabled, else 1 open, else 4 pressed, else 2 hovered, else 0.
    int state() const override;

    QColor background() const;
    void setBackground(const QColor& colour);
    QColor border() const;
    void setBorder(const QColor& colour);
    QColor textColor() const;
    void setTextColor(const QColor& colour);
    double arrowAngle() const;
    void setArrowAngle(double degrees);

public slots:
    // Takes the text as the current one (shown at the next paint).
    void entryChosen(const QString& text);

signals:
    // A choice was made (also the same one again).
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loadArrow();

    QColor background_;
    QColor border_;
    QColor textColor_;
    double arrowAngle_ = 0;
    QPixmap arrow;
    QString text_;
    BoxMenu* list;
    int sizeKind;
};

} // namespace Primitives
