// A rounded animated button with one of the seven context icons and either its
// caption beside the icon or, icon-only (32x32), the caption as a tooltip that
// slides in while the pointer is over the button. Dimmed when disabled.
#pragma once

#include "frontend/primitives/animated_button.h"
#include "frontend/primitives/context_area.h"

#include <QColor>
#include <QPointer>

namespace Primitives {

class ToolTip;

class IconButton : public AnimatedButton {
    Q_OBJECT
    Q_PROPERTY(QColor background READ background WRITE setBackground)
public:
    // `toolTipPlacement` as ToolTip's placement. A type without an icon
    // (Divider, or outside 0..6) throws std::out_of_range.
    IconButton(ContextArea::ItemType type, bool iconOnly, int toolTipPlacement, QWidget* parent = nullptr);
    ~IconButton() override;

    ContextArea::ItemType type() const;
    // The caption's tooltip of an icon-only button, else null.
    ToolTip* toolTip() const;

    QColor background() const;
    void setBackground(const QColor& colour);

signals:
    // Clicked; carries the button's own type.
    void buttonPressed(Primitives::ContextArea::ItemType type);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor background_;
    ContextArea::ItemType type_;
    // Not a child: it moves to the top-level window when first shown, which
    // may delete it first.
    QPointer<ToolTip> toolTip_;
};

} // namespace Primitives
