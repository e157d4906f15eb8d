// One row of an object's action menu: an icon and a caption for View, Export
// or Delete, with a grey fill under the pointer and while pressed. Users
// connect its clicked signal.
#pragma once

#include "frontend/primitives/animated_button.h"

#include <QColor>

namespace Primitives {

class CertMenuEntry : public AnimatedButton {
    Q_OBJECT
    Q_PROPERTY(QColor background READ background WRITE setBackground)
public:
    enum EntryType : int { View = 0, Export = 1, Delete = 2 };
    Q_ENUM(EntryType)

    // A type outside the three gives an entry without icon and caption.
    CertMenuEntry(EntryType type, QWidget* parent = nullptr);

    EntryType type() const;

    QColor background() const;
    void setBackground(const QColor& colour);

    QSize sizeHint() const override;
    // 4 pressed, else 2 under the pointer, else 0.
    int state() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    EntryType type_;
};

} // namespace Primitives
