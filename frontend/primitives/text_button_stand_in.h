// LOCAL STAND-IN for Primitives::TextButton, which the dialog family builds in
// parallel: the same constructor, types and setText, drawn in the resting look
// of each type without state animations. The message box and the window
// header use it; swap it for TextButton (and delete these two files) once both
// have landed.
#pragma once

#include "frontend/primitives/abstract_button.h"

namespace Primitives {

class Label;

class TextButtonStandIn : public AbstractButton {
public:
    enum ButtonType : int { Primary = 0, Secondary = 1, Flat = 2 };

    TextButtonStandIn(ButtonType type, const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMinimumWidth();

    ButtonType type;
    Label* label;
};

} // namespace Primitives
