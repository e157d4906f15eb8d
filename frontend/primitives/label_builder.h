// Fluent builder of Label: a new label with empty text and no parent, in the
// theme's font family; every call but build returns the builder.
//   auto* title = LabelBuilder().text(t).colorId(1).pixelSize(HelmParams::scaled(20)).weight(63).build();
#pragma once

#include "frontend/primitives/label.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace Primitives {

class LabelBuilder {
public:
    LabelBuilder();

    LabelBuilder& parent(QWidget* parent);
    LabelBuilder& text(const QString& text);
    LabelBuilder& colorId(int id);
    LabelBuilder& color(const QColor& colour);
    LabelBuilder& disabledColorId(int id);
    LabelBuilder& disabledColor(const QColor& colour);
    LabelBuilder& alignment(int alignment);
    LabelBuilder& selectable(bool on);
    LabelBuilder& richText(bool on);
    LabelBuilder& outsideText(bool on);
    LabelBuilder& lineHeight(int pixels);
    LabelBuilder& wordWrap(bool on);
    LabelBuilder& elide(bool on);
    // Font settings; pixel sizes are passed already scaled. Weights in use:
    // 50 normal, 57 medium, 63 demi-bold.
    LabelBuilder& pixelSize(int pixels);
    LabelBuilder& weight(int weight);
    LabelBuilder& style(QFont::Style style);

    // Gives the label its font (which fills in an unset line height) and
    // hands it over: the caller or its Qt parent owns it.
    Label* build();

private:
    Label* label;
    QFont font;
};

} // namespace Primitives
