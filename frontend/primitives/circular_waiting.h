// The spinner of waiting states: an outer red arc turning clockwise around an
// inner teal arc turning the other way, one full turn every 1200 ms once
// started. A spinner never started shows both arcs still.
#pragma once

#include <QWidget>

class QGraphicsSvgItem;
class QGraphicsView;
class QPropertyAnimation;

namespace Primitives {

class CircularWaiting : public QWidget {
    Q_OBJECT
    // Degrees turned so far, 0..360; each write turns the arcs by the change.
    Q_PROPERTY(int angle READ angle WRITE setAngle)
public:
    explicit CircularWaiting(QWidget* parent = nullptr);

    // Turns endlessly from 0 degrees.
    void start();
    // Freezes the arcs where they are.
    void stop();
    bool isSpinning() const;

    int angle() const;
    void setAngle(int angle);
    void setBackground(const QColor& colour);

private:
    int angle_ = 0;
    int previousAngle = 0;
    QPropertyAnimation* rotation;
    QGraphicsSvgItem* outer;
    QGraphicsSvgItem* inner;
    QGraphicsView* view;
};

} // namespace Primitives
