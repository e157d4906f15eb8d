// The single-line text field of the dialogs: rounded, with a filled background
// that darkens under the mouse and when pressed (200 ms), and its own grey
// placeholder, shown while the field is empty (focus or not).
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

namespace Primitives {

class SmartPropertyAnimation;

class DialogLineEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor background READ background WRITE setBackground)
public:
    explicit DialogLineEdit(const QString& placeholder, QWidget* parent = nullptr);

    QColor background() const;
    void setBackground(const QColor& colour);
    QString placeholder() const;

    // Visual states: 0 normal, 2 under the mouse, 4 pressed.
    int visualState() const;

protected:
    // Rebuilds the style sheet from the present colours.
    virtual void updateStyleSheet();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setVisualState(int state);

    QColor background_;
    int visualState_ = 0;
    SmartPropertyAnimation* backgroundAnimation;
    QString placeholder_;
};

} // namespace Primitives
