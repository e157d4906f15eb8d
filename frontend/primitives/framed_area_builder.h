// Fluent builder of FramedArea: a new area without a parent; every call but
// build returns the builder.
//   auto* box = FramedAreaBuilder().widget(content).colorId(11).build();
#pragma once

#include <QColor>

class QWidget;

namespace Primitives {

class FramedArea;

class FramedAreaBuilder {
public:
    FramedAreaBuilder();

    FramedAreaBuilder& widget(QWidget* content);
    FramedAreaBuilder& radius(int radius);
    FramedAreaBuilder& round(bool round);
    FramedAreaBuilder& color(const QColor& colour);
    FramedAreaBuilder& colorId(int id);
    FramedAreaBuilder& borderWidth(int width);
    FramedAreaBuilder& parent(QWidget* parent);

    // Hands the area over: the caller or its Qt parent owns it.
    FramedArea* build();

private:
    FramedArea* area;
};

} // namespace Primitives
